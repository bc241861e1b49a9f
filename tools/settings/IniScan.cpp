/*
 * Splits a settings file into sections and key lines and notes on which line each stands.
 * scanSettingsFile looks for a byte-order mark, takes the file unit by unit, cuts it at the line
 * ends and hands each line to addLine, which files it as a section, as a key of the latest section
 * or as a broken header. Repeated sections and keys are kept, in file order.
 */
#include "settings/IniScan.h"

#include "common/OwnedFile.h"
#include "frame/TextUtil.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace WT {

namespace {

// Comment lines are keys no reader asks for; they are left out.
bool isComment(const std::wstring& text) { return !text.empty() && (text[0] == L';' || text[0] == L'#'); }

void addLine(ScannedFile& file, std::wstring text) {
    // Counted before any return, so blank lines and comments take up a number too.
    size_t number = ++file.lines;
    size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos) text.resize(zero);
    text = trim(text);
    if (text.empty() || isComment(text)) return;
    if (text[0] == L'[') {
        // The last bracket closes the header: "[a]b] x" names the section "a]b".
        size_t close = text.rfind(L']');
        if (close == std::wstring::npos) {
            // The reader skips it; the lines after it stay where they were.
            file.brokenHeaders.push_back({number, text, L"", false});
            return;
        }
        file.sections.push_back({number, trim(text.substr(1, close - 1)), {}});
        return;
    }
    ScannedKey key;
    key.line = number;
    size_t equals = text.find(L'=');
    key.hasEquals = equals != std::wstring::npos;
    // Without an equals sign the position is npos, and the whole line becomes the name.
    key.name = trim(text.substr(0, equals));
    if (key.hasEquals) key.value = trim(text.substr(equals + 1));
    // There is a section to add to even before the first header: scanSettingsFile puts a nameless
    // one in before it reads lines.
    file.sections.back().keys.push_back(std::move(key));
}

// Code units of the file: bytes, or UTF-16 units after a byte-order mark.
class UnitReader {
public:
    explicit UnitReader(FILE* f) : f_(f) {}
    bool next(unsigned& unit) {
        int low = std::fgetc(f_);
        if (low == EOF) return false;
        if (!wide_) {
            unit = static_cast<unsigned>(low);
            return true;
        }
        int high = std::fgetc(f_);
        // The low byte comes first; a lone last byte gets a high byte of 0.
        unit = static_cast<unsigned>(low) | (high == EOF ? 0u : static_cast<unsigned>(high) << 8);
        return true;
    }
    void setWide() { wide_ = true; }

private:
    FILE* f_;
    bool wide_ = false;
};

} // namespace

bool scanSettingsFile(const std::wstring& path, ScannedFile& file, std::string& error) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "it is a folder, not a file";
        return false;
    }
    OwnedFile f(_wfopen(path.c_str(), L"rb"));
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    file = ScannedFile();
    file.sections.push_back({});
    unsigned char mark[3] = {};
    size_t got = std::fread(mark, 1, 3, f.get());
    file.utf16 = got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE;
    file.utf8Mark = got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF;
    // Goes back to just behind the mark, or to the start if there is none, since up to three bytes
    // have been read by now.
    std::fseek(f.get(), file.utf16 ? 2 : file.utf8Mark ? 3 : 0, SEEK_SET);
    UnitReader units(f.get());
    if (file.utf16) units.setWide();
    const UINT codePage = file.utf8Mark ? CP_UTF8 : CP_ACP;

    std::string bytes;
    std::wstring wide;
    bool any = false, afterReturn = false;
    auto endLine = [&] {
        addLine(file, file.utf16 ? wide : toWide(bytes, codePage));
        bytes.clear();
        wide.clear();
        any = false;
    };
    unsigned unit;
    while (units.next(unit)) {
        // Line ends: CR LF, LF, or a CR alone.
        if (unit == '\n' && afterReturn) {
            // The CR has already ended this line; ending it again would put every later line one
            // too far down.
            afterReturn = false;
            continue;
        }
        afterReturn = unit == '\r';
        if (unit == '\n' || unit == '\r') {
            endLine();
            continue;
        }
        any = true;
        // The rest of an overlong line is read but dropped, so its end is still found and counted.
        if ((file.utf16 ? wide.size() : bytes.size()) >= scanLineLimit) continue;
        if (file.utf16)
            wide.push_back(static_cast<wchar_t>(unit));
        else
            bytes.push_back(static_cast<char>(unit));
    }
    // A last line without a line end still counts: "a" LF "b" gives two lines, "a" LF only one.
    if (any) endLine();
    if (std::ferror(f.get())) {
        error = "a read failed";
        return false;
    }
    return true;
}

} // namespace WT
