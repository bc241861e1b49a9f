// What the client programs share: they load wintab32.dll by full path as a
// painting program does (no link to the library), and talk to the test
// through standard input and output, one line at a time.
#pragma once

#include "common/InputLines.h"
#include "common/MessageName.h"
#include "common/NotReady.h"
#include "common/OurLibrary.h"
#include "common/PlainWindow.h"
#include "common/Program.h"
#include "frame/Wintab.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace client {

using WT::besideProgram;
using WT::say;

// The DLL next to this program, and only if it is ours (it carries the driver
// interface); anything else ends the program with code 3.
inline HMODULE loadWintab() {
    WT::OurLibrary library;
    const std::wstring path = besideProgram(L"wintab32.dll");
    if (library.open(path) != WT::OurLibrary::Outcome::loaded || _wcsicmp(library.path().c_str(), path.c_str()) != 0) {
        say("not our library");
        std::exit(3);
    }
    // Loaded to the end of the process, as a painting program keeps it.
    return library.keep();
}

// An export by name; a missing one ends the program with code 4.
template <class F>
F exportOf(HMODULE dll, const char* name) {
    auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    if (!f) {
        say("missing %s", name);
        std::exit(4);
    }
    return f;
}

// Ends the program with code 5 when the library says there is no tablet.
inline void requireTabletService(UINT(WINAPI* wtInfo)(UINT, UINT, LPVOID)) {
    if (wtInfo(0, 0, nullptr)) return;
    say("no tablet service");
    std::exit(5);
}

// The context, or the end of the program with code 6 when it did not open.
inline HCTX openedOrEnd(HCTX ctx) {
    if (ctx) return ctx;
    say("open failed");
    std::exit(6);
}

// "ready <context> <window>": the test may start the pen.
inline void sayReady(HCTX ctx, HWND window) {
    say("ready %u %lu", static_cast<unsigned>(reinterpret_cast<uintptr_t>(ctx)),
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
}

inline HWND makeWindow(const wchar_t* title, const wchar_t* className, HWND parent = nullptr) {
    return WT::windowOrEnd(WT::makePlainWindow(className, title, parent ? 0 : WS_OVERLAPPEDWINDOW, parent, 200));
}

inline void showInFront(HWND window) {
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
}

inline void sayMessage(UINT offset, WPARAM wParam, LPARAM lParam) {
    say("msg %s %lu %ld", WT::wintabMessageName(offset, "?"), static_cast<unsigned long>(wParam),
        static_cast<long>(lParam));
}

// One packet as the client understood it.
// "pkt[@window] <serial> <x> <y> <pressure> <buttons>"; serial 0 when the
// client's packets carry none.
inline void sayPacket(unsigned serial, long x, long y, unsigned long pressure, unsigned long buttons, int window = 0) {
    if (window)
        say("pkt@%d %u %ld %ld %lu %lu", window, serial, x, y, pressure, buttons);
    else
        say("pkt %u %ld %ld %lu %lu", serial, x, y, pressure, buttons);
}

// The commands of a client with one window: "foreground" brings it to the
// front and says whether it got there.
inline std::function<void(const std::string&)> foregroundCommand(HWND window) {
    return [window](const std::string& line) {
        if (line == "foreground") {
            SetForegroundWindow(window);
            say("foreground %d", GetForegroundWindow() == window);
        }
    };
}

// The program's message loop. Wintab messages (from WT_DEFBASE) go to
// `onWintab` with their window and offset; each command line goes to `onCommand`, except
// "sync <n>", answered once every message posted before it was handled, and
// "quit". `onIdle` runs between rounds, as a polling client's timer would.
struct Loop {
    std::function<void(HWND, UINT, WPARAM, LPARAM)> onWintab;
    std::function<void(const std::string&)> onCommand;
    std::function<void()> onIdle;

    int run() {
        WT::InputLines commands;
        std::string line;
        for (;;) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message >= WT_DEFBASE && m.message <= WT_DEFBASE + 7) {
                    if (onWintab) onWintab(m.hwnd, m.message - WT_DEFBASE, m.wParam, m.lParam);
                } else {
                    TranslateMessage(&m);
                    DispatchMessageW(&m);
                }
            }
            if (onIdle) onIdle();
            if (commands.poll(line)) {
                if (line == "quit") return 0;
                if (line.rfind("sync", 0) == 0) {
                    // Whatever was posted before the command is in the queue now.
                    while (PeekMessageW(&m, nullptr, WT_DEFBASE, WT_DEFBASE + 7, PM_REMOVE))
                        if (onWintab) onWintab(m.hwnd, m.message - WT_DEFBASE, m.wParam, m.lParam);
                    if (onIdle) onIdle();
                    say("%s", line.c_str());
                } else if (onCommand) {
                    onCommand(line);
                }
                continue;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        }
    }
};

} // namespace client
