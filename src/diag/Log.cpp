#include "diag/Log.h"

#include "frame/Paths.h"

#include <windows.h>
#include <algorithm>
#include <cstdarg>
#include <cwchar>

Log::Log() { lock_.init(); }

Log::~Log() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::wstring Log::fileName() {
    std::wstring exe = processFileName();
    // Built here rather than by settingsFolderPath, which would cut a long
    // name at its end, suffix and all: a name that does not fit a path
    // buffer is cut before its suffix.
    std::wstring name = settingsFolderPath(L"") + L"vorna_" + exe;
    const std::wstring suffix = L"_Log.txt";
    constexpr size_t maxLen = MAX_PATH - 1;
    if (name.size() + suffix.size() > maxLen) name.resize(maxLen - suffix.size());
    return name + suffix;
}

bool Log::openFile() {
    if (file_) return true;
    std::wstring name = fileName();
    file_ = _wfopen(name.c_str(), L"a+");
    DWORD error = GetLastError();
    wchar_t text[600];
    wsprintfW(text, L"\n\ttime:%08x, thread:%08x:  Log::openFile(), fileNmae: %s, errno_t: %u\n\n",
              GetTickCount(), GetCurrentThreadId(), name.c_str(), error);
    OutputDebugStringW(text);
    return file_ != nullptr;
}

namespace {

// The time and thread prefix, the text, and the line feed, which the text
// is cut to leave room for.
template <class Char, size_t N>
void composeLine(Char (&line)[N], const Char* text) {
    char prefix[64];
    const size_t used = static_cast<size_t>(
        wsprintfA(prefix, "\ttime:%08x, thread:%08x:  ", GetTickCount(), GetCurrentThreadId()));
    std::copy(prefix, prefix + used, line);
    const size_t room = N - used - 2;
    size_t length = 0;
    if constexpr (sizeof(Char) == 1) {
        // Cut between characters: a lead byte left without its trail byte
        // would take the line feed with it in a double-byte code page.
        while (text[length]) {
            const size_t next = length + (IsDBCSLeadByte(static_cast<BYTE>(text[length])) && text[length + 1] ? 2 : 1);
            if (next > room) break;
            length = next;
        }
    } else {
        while (length < room && text[length]) ++length;
    }
    std::copy(text, text + length, line + used);
    line[used + length] = Char('\n');
    line[used + length + 1] = Char(0);
}

// fputws stops at the first character the file's code page cannot hold,
// which would lose the rest of the line and its line feed; such a character
// is written as '?' instead.
void put(FILE* file, const wchar_t* line) {
    for (const wchar_t* c = line; *c; ++c)
        if (std::fputwc(*c, file) == WEOF) std::fputwc(L'?', file);
}

// ANSI bytes as they are: a text mode file changes only the line feed.
void put(FILE* file, const char* line) { std::fputs(line, file); }

} // namespace

template <class Char, size_t N>
void Log::writeLine(Char (&line)[N], const Char* text) {
    WT::CriticalSection::Guard guard(lock_);
    composeLine(line, text);
    if (!file_ && !openFile()) return;
    put(file_, line);
    std::fflush(file_);
}

// wvsprintf never writes more than 1024 units, so each text buffer is
// exactly that.
void Log::write(const wchar_t* format, ...) {
    if (!on_) return;
    wchar_t text[1024];
    va_list args;
    va_start(args, format);
    wvsprintfW(text, format, args);
    va_end(args);
    writeLine(line_, text);
}

void Log::writeAnsi(const char* format, ...) {
    if (!on_) return;
    char text[1024], line[1024];
    va_list args;
    va_start(args, format);
    wvsprintfA(text, format, args);
    va_end(args);
    writeLine(line, text);
}
