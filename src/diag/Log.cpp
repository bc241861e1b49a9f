#include "diag/Log.h"

#include "frame/LastErrorKeeper.h"
#include "frame/Paths.h"

#include <windows.h>
#include <cstdarg>
#include <cwchar>

Log::Log() { lock_.init(); }

Log::~Log() = default;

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
    file_.reset(_wfopen(name.c_str(), L"a+"));
    DWORD error = GetLastError();
    wchar_t text[600];
    wsprintfW(text, L"\n\ttime:%08x, thread:%08x:  Log::openFile(), fileNmae: %s, errno_t: %u\n\n",
              GetTickCount(), GetCurrentThreadId(), name.c_str(), error);
    OutputDebugStringW(text);
    return static_cast<bool>(file_);
}

void Log::write(const wchar_t* format, ...) {
    if (!on_) return;
    WT::LastErrorKeeper keepLastError;
    WT::CriticalSection::Guard guard(lock_);
    // wvsprintfW never writes more than 1024 units, so the text buffer is
    // exactly that; the line is then cut to leave room for its line feed.
    wchar_t text[1024];
    va_list args;
    va_start(args, format);
    wvsprintfW(text, format, args);
    va_end(args);
    int used = wsprintfW(line_, L"\ttime:%08x, thread:%08x:  ", GetTickCount(), GetCurrentThreadId());
    size_t room = sizeof line_ / sizeof line_[0] - static_cast<size_t>(used) - 2;
    size_t len = wcsnlen(text, room);
    wmemcpy(line_ + used, text, len);
    line_[used + len] = L'\n';
    line_[used + len + 1] = L'\0';
    if (!file_ && !openFile()) return;
    // fputws stops at the first character the file's code page cannot hold,
    // which would lose the rest of the line and its line feed; such a
    // character is written as '?' instead.
    for (const wchar_t* c = line_; *c; ++c)
        if (std::fputwc(*c, file_.get()) == WEOF) std::fputwc(L'?', file_.get());
    std::fflush(file_.get());
}
