#include "shared/CrossProcessLock.h"

#include "shared/LockGate.h"
#include "shared/LockRegistry.h"
#include "shared/ProcessMarker.h"

#include <windows.h>

uint32_t WT::lockIdOnceSetUp = 0;

namespace {

bool initialised = false;
uint32_t ownProcessId = 0;

void setUpProcess() {
    if (initialised) return;
    initialised = true;
    ownProcessId = GetCurrentProcessId();
    installCrashFilter();
    WT::lockIdOnceSetUp = ownProcessId;
}

LONG compareExchange(LockWord* word, uint32_t value, uint32_t expected) {
    return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(word), static_cast<LONG>(value),
                                      static_cast<LONG>(expected));
}

bool exchanged(LockWord* word, uint32_t value, uint32_t expected) {
    return static_cast<uint32_t>(compareExchange(word, value, expected)) == expected;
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

// Pause first; then give the holder the CPU, which matters on one core.
// Holders keep the lock for microseconds, but readers that poll take it again
// at once: a waiter that slept a whole tick would hardly ever get in, so it
// sleeps only once yielding has long failed.
void pause(unsigned spins) {
    if (spins < pauseSpins())
        YieldProcessor();
    else if (spins < 8192)
        SwitchToThread();
    else
        Sleep(spins < 32768 ? 0 : 1);
}

// A holder is asked after for at most every this many milliseconds.
constexpr ULONGLONG livenessInterval = 50;

// `gated`: the caller holds the word's gate, so no other thread of this
// process holds the lock.
bool spinUntilAcquired(LockWord* word, uint32_t me, bool gated) {
    uint32_t seen = 0;
    ULONGLONG nextCheck = 0;
    for (unsigned spins = 1;; ++spins) {
        const uint32_t holder = *word;
        if (holder == 0) {
            if (exchanged(word, me, 0)) return false;
            continue;
        }
        if (holder == me && gated) {
            // Left by an earlier process with our id, which may have died
            // inside its operation.
            if (exchanged(word, me, me)) return true;
            continue;
        }
        if (holder != seen) {
            seen = holder;
            nextCheck = GetTickCount64() + livenessInterval;
        } else if (holder != me && spins % 64 == 0 && GetTickCount64() >= nextCheck) {
            nextCheck = GetTickCount64() + livenessInterval;
            if (WT::lockHolderIsGone(holder) && exchanged(word, me, holder)) return true;
        }
        pause(spins);
    }
}

} // namespace

uint32_t ownLockId() {
    setUpProcess();
    return ownProcessId;
}

bool acquireLock(LockWord* word) {
    setUpProcess();
    WT::LockGate* gate = WT::gateFor(word);
    if (gate) WT::enterGate(*gate, pause);
    if (exchanged(word, ownProcessId, 0)) return false;
    return spinUntilAcquired(word, ownProcessId, gate != nullptr);
}

bool WT::acquireWithGateHeld(LockWord* word) { return spinUntilAcquired(word, ownProcessId, true); }

void releaseLock(LockWord* word) {
    // A release store is enough: what the holder wrote is seen before the
    // free word, and the next holder takes it with a full barrier.
    __atomic_store_n(word, 0u, __ATOMIC_RELEASE);
    // After the word: a thread of ours let in earlier would find our id in it.
    if (WT::LockGate* gate = WT::existingGate(word)) WT::leaveGate(*gate);
}

void WT::freeIfLeftUnderOwnId(LockWord* word) {
    setUpProcess();
    if (*word != ownProcessId) return;
    LockGate* gate = gateFor(word);
    // A thread of ours that holds the gate holds the lock or is about to
    // take it, and takes a word left under our id over itself.
    if (!gate || InterlockedCompareExchange(&gate->held, 1, 0) != 0) return;
    exchanged(word, 0, ownProcessId);
    leaveGate(*gate);
}

bool WT::lockHolderIsGone(uint32_t holder) {
    switch (libraryPresence(holder)) {
    case LibraryPresence::gone:
    case LibraryPresence::absent:
        // Ended, or its id now names a process that never took a lock.
        return true;
    case LibraryPresence::loaded:
    case LibraryPresence::unknown:
        break;
    }
    // A live process of ours holds it; one we may not ask is taken as one.
    return false;
}
