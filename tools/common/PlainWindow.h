// A plain window of a class with the default window procedure, as the tools
// and the test programs make them.
#pragma once

#include <windows.h>

namespace WT {

// Registers the class on first use. Null when no window could be made, with
// the error CreateWindowEx left (it does not always set one, so the error is
// cleared before).
inline HWND makePlainWindow(const wchar_t* className, const wchar_t* title, DWORD style = WS_OVERLAPPEDWINDOW,
                            HWND parent = nullptr, int size = 100) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    SetLastError(0);
    return CreateWindowExW(0, className, title, style, 0, 0, size, size, parent, nullptr, wc.hInstance, nullptr);
}

} // namespace WT
