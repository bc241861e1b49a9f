// What every program and test says when it cannot make a window: the machine
// is not ready to run it (a Wine prefix still starting, a window server that
// began before the display driver was set). That is never a fault of the
// library, and is never counted as one.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace WT {

constexpr const char* notReadyPrefix = "environment not ready: ";
constexpr const char* noWindowText = "no window could be created";
// The exit code of a program that ends for want of a window.
constexpr int notReadyExitCode = 75;

// "environment not ready: <who>: no window could be created (error <n>)"
inline std::string notReadyLine(const char* who, DWORD error) {
    char text[200];
    std::snprintf(text, sizeof text, "%s%s: %s (error %lu)", notReadyPrefix, who, noWindowText, error);
    return text;
}

inline bool saysNotReady(const std::string& line) { return line.find(notReadyPrefix) != std::string::npos; }

// Says so on the standard error, with the error CreateWindowEx left, and
// ends the program.
[[noreturn]] inline void endNotReady(const char* who) {
    const DWORD error = GetLastError();
    std::fprintf(stderr, "%s\n", notReadyLine(who, error).c_str());
    std::fflush(stderr);
    std::exit(notReadyExitCode);
}

// The window, or the end of the program when there is none.
inline HWND windowOrEnd(HWND window, const char* who) {
    if (!window) endNotReady(who);
    return window;
}

} // namespace WT
