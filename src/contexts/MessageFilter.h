// An elevated program gets no posted message from a driver that runs without
// elevation unless its window lets those numbers through.
#pragma once

#include <windows.h>

namespace WT {

using MessageFilterCall = BOOL(WINAPI*)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);

// The system's call; the tests put a recorder in its place.
extern MessageFilterCall changeMessageFilter;

// Lets the context's eight message numbers (msgBase + 0 to 7) through to its
// window, and nothing else: only for a window of this process, and only when
// all eight are private window messages.
void allowContextMessages(HWND window, UINT msgBase);

} // namespace WT
