// How a test ends when the machine is not ready to run it (see
// common/NotReady.h): at once, with the reason as its failure, instead of
// going on to fail as if the library were at fault.
#pragma once

#include "common/NotReady.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace WT {

// The test framework reports the text of an exception that ends a test as
// that test's failure.
struct EnvironmentNotReady : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The end of the test for another thing the machine lacks, said the same way.
[[noreturn]] inline void throwNotReady(const std::string& what) {
    throw EnvironmentNotReady(std::string(notReadyPrefix) + what);
}

// The window, or the end of the test when there is none.
inline HWND windowOrNotReady(HWND window) {
    if (!window) throw EnvironmentNotReady(notReadyLine(nullptr, GetLastError()));
    return window;
}

} // namespace WT
