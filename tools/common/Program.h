// What every program that is not the library does alike: find its own
// folder and print one flushed line at a time, so a test reading the pipe
// sees each line as it is written.
#pragma once

#include <windows.h>

#include <string>

namespace WT {

// The folder of the running program, with its final backslash.
std::wstring programFolder();
// A file next to the running program.
std::wstring besideProgram(const wchar_t* fileName);

// One line on standard output, flushed at once.
void say(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

} // namespace WT
