// Loads and unloads wintab32.dll in a process that does not contain the
// library itself, so every load runs the real entry point.
//
//   wtloader use [dll]            load, answer a few queries, unload
//   wtloader load [dll]           load and unload, calling nothing
//   wtloader cycle <n> [dll]      load and unload n times, then report what the
//                                 process holds before and after
//   wtloader stay [dll]           live without the library until told "load",
//                                 "unload" or "quit" on standard input; "window"
//                                 makes a window in front ("window <handle>"),
//                                 "front" brings it there again,
//                                 "strays" counts the application messages and
//                                 closing or command messages it received since
// Without a path the DLL next to this program is used. One result per line.
#include <windows.h>
#include <psapi.h>

#include "common/PlainWindow.h"
#include "common/Program.h"
#include "frame/UniqueHandle.h"
#include "support/ProcessUsage.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using WT::besideProgram;
using WT::committedPrivateBytes;
using WT::openHandles;
using WT::privateUsageBytes;
using WT::say;

using InfoFunction = UINT(WINAPI*)(UINT, UINT, LPVOID);

LONG WINAPI hostFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

// Loads the library, asks it for its cursor count and unloads it; the count,
// or -1 when the library did not load or does not answer.
long useOnce(const std::wstring& dll) {
    WT::UniqueModule module(LoadLibraryW(dll.c_str()));
    if (!module) return -1;
    long cursors = -1;
    auto info = reinterpret_cast<InfoFunction>(reinterpret_cast<void*>(GetProcAddress(module.get(), "WTInfoW")));
    if (info) {
        UINT count = 0;
        if (info(1, 5, &count) == 4) cursors = static_cast<long>(count);
        wchar_t name[64];
        info(100, 1, name);
    }
    return cursors;
}

// Thread-local storage slots still free: each load that takes one and keeps
// it brings the process nearer to the end of them.
DWORD freeTlsSlots() {
    std::vector<DWORD> taken;
    for (;;) {
        DWORD slot = TlsAlloc();
        if (slot == TLS_OUT_OF_INDEXES) break;
        taken.push_back(slot);
    }
    for (DWORD slot : taken) TlsFree(slot);
    return static_cast<DWORD>(taken.size());
}

struct Usage {
    DWORD handles = 0;
    DWORD tlsSlots = 0;
    unsigned long long committed = 0;
    unsigned long long privateUsage = 0;
};

Usage usage() {
    Usage u;
    u.handles = openHandles();
    u.tlsSlots = freeTlsSlots();
    u.committed = committedPrivateBytes();
    u.privateUsage = privateUsageBytes();
    return u;
}

int cycle(unsigned long cycles, const std::wstring& dll) {
    LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(hostFilter);
    (void)before;
    // A few loads first, so that one-time costs of the process itself (the
    // loader's and the run-time library's own tables) are paid before counting.
    for (int i = 0; i < 20; ++i) useOnce(dll);
    Usage start = usage();
    unsigned long failures = 0;
    for (unsigned long i = 0; i < cycles; ++i)
        if (useOnce(dll) != 12) ++failures;
    Usage end = usage();
    LPTOP_LEVEL_EXCEPTION_FILTER now = SetUnhandledExceptionFilter(hostFilter);
    say("cycles %lu failures %lu", cycles, failures);
    say("handles %lu %lu", start.handles, end.handles);
    say("tls %lu %lu", start.tlsSlots, end.tlsSlots);
    say("committed %llu %llu", start.committed, end.committed);
    say("private %llu %llu", start.privateUsage, end.privateUsage);
    say("filter %s", now == hostFilter ? "host" : "moved");
    return 0;
}

// A live process that loads the library only when asked: the other
// processes' view of a process with and without it.
// Messages such a process must never receive from the library: it opened no
// context.
unsigned long countStrays() {
    unsigned long strays = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        const bool stray = (msg.message >= WM_USER && msg.message <= 0xFFFF) || msg.message == WM_CLOSE ||
                           msg.message == WM_COMMAND || msg.message == WM_SYSCOMMAND;
        if (stray) ++strays;
        else DispatchMessageW(&msg);
    }
    return strays;
}

HWND makeWindow() {
    HWND window = WT::makePlainWindow(L"WTLoaderWindow", L"loader");
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    return window;
}

int stay(const std::wstring& dll) {
    say("pid %lu", GetCurrentProcessId());
    WT::UniqueModule module;
    unsigned long strays = 0;
    HWND window = nullptr;
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        std::string command(line);
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
        if (command == "window" && !window) {
            window = makeWindow();
            say("window %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
        } else if (command == "front") {
            SetForegroundWindow(window);
            say("front");
        } else if (command == "strays") {
            strays += countStrays();
            say("strays %lu", strays);
        } else if (command == "load" && !module) {
            module.reset(LoadLibraryW(dll.c_str()));
            say(module ? "loaded" : "not loaded");
        } else if (command == "unload" && module) {
            module.reset();
            say("unloaded");
        } else if (command == "quit") {
            break;
        }
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    std::wstring verb = argc > 1 ? argv[1] : L"";
    if (verb == L"use") {
        std::wstring dll = argc > 2 ? argv[2] : besideProgram(L"wintab32.dll");
        say("pid %lu", GetCurrentProcessId());
        long cursors = useOnce(dll);
        say("works %ld", cursors);
        say("unloaded");
        return cursors == 12 ? 0 : 1;
    }
    if (verb == L"load") {
        std::wstring dll = argc > 2 ? argv[2] : besideProgram(L"wintab32.dll");
        say("pid %lu", GetCurrentProcessId());
        WT::UniqueModule module(LoadLibraryW(dll.c_str()));
        const bool loaded = static_cast<bool>(module);
        say(loaded ? "loaded" : "not loaded");
        module.reset();
        say("unloaded");
        return loaded ? 0 : 1;
    }
    if (verb == L"cycle" && argc > 2) {
        std::wstring dll = argc > 3 ? argv[3] : besideProgram(L"wintab32.dll");
        return cycle(std::wcstoul(argv[2], nullptr, 10), dll);
    }
    if (verb == L"stay") return stay(argc > 2 ? argv[2] : besideProgram(L"wintab32.dll"));
    std::fprintf(stderr, "usage: wtloader use|load|stay [dll] | wtloader cycle <n> [dll]\n");
    return 64;
}
