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

// The running program's file name, without its folder.
inline std::string programName() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string name = path;
    return name.substr(name.find_last_of("\\/") + 1);
}

// "environment not ready: <who>: no window could be created (error <n>)";
// who is the program unless named.
inline std::string notReadyLine(const char* who, DWORD error) {
    char text[300];
    std::snprintf(text, sizeof text, "%s%s: %s (error %lu)", notReadyPrefix, who ? who : programName().c_str(),
                  noWindowText, error);
    return text;
}

inline bool saysNotReady(const std::string& line) { return line.find(notReadyPrefix) != std::string::npos; }

// Says so on the standard error, with the error CreateWindowEx left, and
// ends the program.
[[noreturn]] inline void endNotReady(const char* who = nullptr) {
    const DWORD error = GetLastError();
    std::fprintf(stderr, "%s\n", notReadyLine(who, error).c_str());
    std::fflush(stderr);
    std::exit(notReadyExitCode);
}

// The window, or the end of the program when there is none.
inline HWND windowOrEnd(HWND window, const char* who = nullptr) {
    if (!window) endNotReady(who);
    return window;
}

} // namespace WT
