/*
 * Builds paths beside the running program and prints formatted lines to stdout.
 */
#include "common/Program.h"

#include <cstdarg>
#include <cstdio>

namespace WT {

std::wstring programFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // Keeps the trailing backslash, which besideProgram needs to append a name directly.
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder;
}

std::wstring besideProgram(const wchar_t* fileName) { return programFolder() + fileName; }

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    // Piped output is usually buffered, so a reader would otherwise get the line late.
    std::fflush(stdout);
}

} // namespace WT
