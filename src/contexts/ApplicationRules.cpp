/*
 * Answers two yes-or-no questions about particular programs as 1 or 0. One searches a window's
 * title for four names; the other derives a text file's path from this process's executable, reads
 * the file's head and tests it line by line. A missing title gives 1, a missing file 0.
 */
#include "contexts/ApplicationRules.h"

#include "frame/TextUtil.h"
#include "frame/UniqueHandle.h"

#include <cstring>

bool titleWantsRealCursor(const std::wstring& title) {
    // The same 127 units that realCursorRule's buffer can hold, so a name cut off there does not
    // match here either.
    std::wstring counted = title.substr(0, 127);
    for (const wchar_t* name : {L"MyPaint", L"GIMP", L"FireAlpaca", L"Krita"})
        if (counted.find(name) != std::wstring::npos) return false;
    return true;
}

uint32_t realCursorRule(HWND window) {
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    title[127] = L'\0';
    return titleWantsRealCursor(title) ? 1 : 0;
}

std::wstring saiSysinfoPath(const std::wstring& executablePath) {
    // Case-sensitive: "C:\p\sai.exe" gives "C:\p\sysinfo.txt", while "SAI.EXE" gives nothing.
    size_t at = executablePath.find(L"sai.exe");
    if (at == std::wstring::npos) return {};
    return executablePath.substr(0, at) + L"sysinfo.txt";
}

bool sysinfoNamesVersion11(const std::wstring& text) {
    for (const std::wstring& line : split(text, L'\n'))
        if (line.find(L"Sai Version") != std::wstring::npos && line.find(L"1.1") != std::wstring::npos) return true;
    return false;
}

namespace {

// The file's first bytes up to the first zero byte; empty when unreadable.
std::string readHead(const std::wstring& path, DWORD limit) {
    WT::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    char bytes[256] = {};
    DWORD got = 0;
    // The limit must not exceed the 256 bytes of the buffer.
    if (!ReadFile(file.get(), bytes, limit, &got, nullptr)) return {};
    return std::string(bytes, strnlen(bytes, got));
}

} // namespace

uint32_t saiVersion11Rule() {
    wchar_t executable[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, executable, MAX_PATH);
    executable[MAX_PATH - 1] = L'\0';
    std::wstring sysinfo = saiSysinfoPath(executable);
    if (sysinfo.empty()) return 0;
    return sysinfoNamesVersion11(toWide(readHead(sysinfo, 200))) ? 1 : 0;
}
