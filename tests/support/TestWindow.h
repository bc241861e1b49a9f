// A plain window for a test, in the test program.
#pragma once

#include "support/EnvironmentNotReady.h"

#include <windows.h>

namespace WT {

// A top-level window of the class (registered with the default window
// procedure on first use); without one the test ends, not ready.
inline HWND testWindow(const wchar_t* title, const wchar_t* className = L"WTTestWindow") {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    SetLastError(0);
    return windowOrNotReady(CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                            nullptr, wc.hInstance, nullptr));
}

} // namespace WT
