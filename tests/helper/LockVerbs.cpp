// Verbs on the cross-process lock and the context table.
#include "contexts/CtxManager.h"
#include "frame/UniqueHandle.h"
#include "helper/Verbs.h"
#include "shared/LockRegistry.h"
#include "shared/LoopArray.h"
#include "support/TestRegion.h"

#include <windows.h>

namespace {

using namespace WT;
using Args = HelperArgs;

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
            record.logContext.lcMsgBase = WT_DEFBASE;
            stored = true;
            break;
        }
    }
    if (!stored) return 2;
    say("context %u %lu", handle, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
    waitForQuit();
    return 0;
}

// hold-set-up: own the regions' set-up guard and keep it, as a process frozen
// inside its set-up does, until told to quit (or killed).
int holdSetUp(const Args&) {
    UniqueHandle guard(CreateMutexW(nullptr, FALSE, RegionSetUpGuard::setUpGuardName));
    if (!guard || WaitForSingleObject(guard.get(), 10000) != WAIT_OBJECT_0) return 2;
    say("holding %lu", GetCurrentProcessId());
    waitForQuit();
    ReleaseMutex(guard.get());
    return 0;
}

const VerbRegistration countVerb(L"count", count);
const VerbRegistration holdSetUpVerb(L"hold-set-up", holdSetUp);
const VerbRegistration holdVerb(L"hold", hold);
const VerbRegistration crashHoldingVerb(L"crash-holding", crashHolding);
const VerbRegistration addContextVerb(L"add-context", addContext);

} // namespace

