// A second real process for the tests, driven by a verb on its command line.
// It links the library itself, so it maps the shared regions as any process
// that loads the library does. It reports on standard output, one line each.
#include "frame/Globals.h"
#include "shared/LockRegistry.h"
#include "support/TestRegion.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::wstring>;

void say(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

unsigned long number(const Args& args, size_t i, unsigned long fallback = 0) {
    return i < args.size() ? std::wcstoul(args[i].c_str(), nullptr, 0) : fallback;
}

// Blocks until the test closes our input or writes "quit".
void waitForQuit() {
    char line[256];
    while (std::fgets(line, sizeof line, stdin))
        if (std::string(line).rfind("quit", 0) == 0) return;
}

[[noreturn]] void crash() {
    *static_cast<volatile int*>(nullptr) = 1;
    std::abort();
}

HWND makeWindow(const wchar_t* title) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WTHelperWindow";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// count <iterations>: add 1 to the test counter that many times, under the lock.
int count(const Args& args) {
    WT::TestRegion region;
    unsigned long n = number(args, 0, 1000);
    for (unsigned long i = 0; i < n; ++i) {
        LockGuard lock(region.lock());
        uint32_t value = region->counter;
        if (i % 16 == 0) SwitchToThread(); // widen the window a lost update would need
        region->counter = value + 1;
    }
    say("done %lu", n);
    return 0;
}

// hold: take the test lock, report, and keep it until told to quit (or killed).
int hold(const Args&) {
    WT::TestRegion region;
    registerLock(region.lock());
    acquireLock(region.lock());
    say("holding %lu", GetCurrentProcessId());
    waitForQuit();
    releaseLock(region.lock());
    say("released");
    return 0;
}

// crash-holding [table|ring|test]: take a lock and crash while holding it.
int crashHolding(const Args& args) {
    std::wstring which = args.empty() ? L"test" : args[0];
    WT::TestRegion region;
    LockWord* word = region.lock();
    if (which == L"table") word = ctxManager.tableLock();
    if (which == L"ring") word = loopArray.ringLock();
    if (which == L"test") registerLock(word);
    acquireLock(word);
    say("holding %lu", GetCurrentProcessId());
    crash();
}

// add-context <title>: put a record for a new window of this process into the
// table, report "context <handle> <window>", then wait.
int addContext(const Args& args) {
    HWND window = makeWindow(args.empty() ? L"helper" : args[0].c_str());
    uint32_t handle = ctxManager.nextHandle();
    bool stored = false;
    {
        LockGuard lock(ctxManager.tableLock());
        for (auto& record : ctxManager.region()->table) {
            if (record.handle != 0) continue;
            record.handle = handle;
            record.ownerProcessId = GetCurrentProcessId();
            record.ownerWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
            record.overlapOrder = 0;
            stored = true;
            break;
        }
    }
    if (!stored) return 2;
    say("context %u %lu", handle, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
    waitForQuit();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // A crash ends the process at once instead of starting a debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    static const std::map<std::wstring, std::function<int(const Args&)>> verbs = {
        {L"count", count},
        {L"hold", hold},
        {L"crash-holding", crashHolding},
        {L"add-context", addContext},
    };
    if (argc < 2 || !verbs.count(argv[1])) {
        std::fprintf(stderr, "usage: wthelper <verb> [args]\n");
        return 64;
    }
    Args args(argv + 2, argv + argc);
    return verbs.at(argv[1])(args);
}
