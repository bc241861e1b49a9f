// A plain window for a test, in the test program.
#pragma once

#include "common/PlainWindow.h"
#include "support/EnvironmentNotReady.h"

#include <windows.h>

namespace WT {

// A top-level window of the class (registered with the default window
// procedure on first use); without one the test ends, not ready.
inline HWND testWindow(const wchar_t* title, const wchar_t* className = L"WTTestWindow") {
    return windowOrNotReady(makePlainWindow(className, title));
}

} // namespace WT
