#include "shared/CrossProcessLock.h"

#include "frame/UniqueHandle.h"
#include "shared/LockRegistry.h"

#include <windows.h>

namespace {

bool initialised = false;
uint32_t ownProcessId = 0;

void setUpProcess() {
    if (initialised) return;
    initialised = true;
    ownProcessId = GetCurrentProcessId();
    installCrashFilter();
}

LONG compareExchange(LockWord* word, uint32_t value, uint32_t expected) {
    return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(word), static_cast<LONG>(value),
                                      static_cast<LONG>(expected));
}

uint64_t fileTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Spinning in place helps only when the holder runs on another processor.
unsigned pauseSpins() {
    static const unsigned spins = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwNumberOfProcessors > 1 ? 2048u : 0u;
    }();
    return spins;
}

// A holder is asked after for at most every this many milliseconds.
constexpr ULONGLONG livenessInterval = 50;

bool spinUntilAcquired(LockWord* word, uint32_t me) {
    uint32_t seen = 0;
    uint64_t seenAt = 0;
    ULONGLONG nextCheck = 0;
    for (unsigned spins = 1;; ++spins) {
        uint32_t holder = *word;
        if (holder == 0) {
            if (compareExchange(word, me, 0) == 0) return false;
            continue;
        }
        if (holder != seen) {
            seen = holder;
            seenAt = fileTimeNow();
            nextCheck = GetTickCount64() + livenessInterval;
        } else if (holder != me && spins % 64 == 0 && GetTickCount64() >= nextCheck) {
            nextCheck = GetTickCount64() + livenessInterval;
            if (WT::lockHolderIsGone(holder, seenAt) && static_cast<uint32_t>(compareExchange(word, me, holder)) == holder)
                return true;
        }
        // Pause first; then give the holder the CPU, which matters on one core.
        // Holders keep the lock for microseconds, but readers that poll take
        // it again at once: a waiter that slept a whole tick would hardly
        // ever get in, so it sleeps only once yielding has long failed.
        if (spins < pauseSpins())
            YieldProcessor();
        else if (spins < 8192)
            SwitchToThread();
        else
            Sleep(spins < 32768 ? 0 : 1);
    }
}

} // namespace

uint32_t ownLockId() {
    setUpProcess();
    return ownProcessId;
}

bool acquireLock(LockWord* word) {
    setUpProcess();
    if (compareExchange(word, ownProcessId, 0) == 0) return false;
    return spinUntilAcquired(word, ownProcessId);
}

void releaseLock(LockWord* word) {
    InterlockedExchange(reinterpret_cast<volatile LONG*>(word), 0);
}

bool WT::lockHolderIsGone(uint32_t holder, uint64_t seenAt) {
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, holder);
    if (!h) {
        // No such process; a process we may not open is taken as alive.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    WT::UniqueHandle process(h);
    // Waiting, not the exit code: a live process may exit with code 259.
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return true;
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(process.get(), &creation, &exit, &kernel, &user)) return false;
    uint64_t created = (static_cast<uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
    // Started after the word was seen holding its id: the id was reused.
    return created > seenAt;
}
