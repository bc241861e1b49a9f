// A process-local gate in front of each lock word: a thread of this process
// touches a word only while it holds the word's gate. So the gate tells
// whether a thread of this process holds the lock, and a word that holds
// this process's id behind an open gate was left by an earlier process that
// had the same id.
#pragma once

#include "shared/CrossProcessLock.h"

#include <windows.h>

#include <cstdint>

namespace WT {

struct LockGate {
    void* volatile word;  // the word's address; null while the entry is free
    volatile LONG held;   // 1 while a thread of this process holds the lock
};

constexpr unsigned lockGateCount = 512;
extern LockGate lockGates[lockGateCount];

// Where the search for a word's gate starts.
// A 32-bit product: every lock and unlock works it out, and on 32-bit x86 a
// 64-bit one takes three multiplications.
inline unsigned firstGateEntry(LockWord* word) {
    const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(word) >> 2);
    return static_cast<unsigned>((bits * 0x9E3779B9u) >> 23) % lockGateCount;
}

LockGate* findGate(LockWord* word, bool make);

// The gate at the place its search starts, or null.
inline LockGate* firstPlaceGate(LockWord* word) {
    LockGate& first = lockGates[firstGateEntry(word)];
    return first.word == const_cast<uint32_t*>(word) ? &first : nullptr;
}

// The word's gate, made on first use; null when every entry is taken (the
// lock then works without one, as a lock without own-id recovery).
inline LockGate* gateFor(LockWord* word) {
    LockGate* first = firstPlaceGate(word);
    return first ? first : findGate(word, true);
}

// The word's gate if one was ever made; a word without one was never taken
// by this process.
inline LockGate* existingGate(LockWord* word) {
    LockGate* first = firstPlaceGate(word);
    return first ? first : findGate(word, false);
}

// Spins until the gate is held; `pause` is the waiting step, called with the
// number of tries so far.
template <class Pause>
void enterGate(LockGate& gate, Pause pause) {
    for (unsigned tries = 1; InterlockedCompareExchange(&gate.held, 1, 0) != 0; ++tries) pause(tries);
}

// A release store after the word's: a thread of ours that gets in next sees
// the word cleared.
inline void leaveGate(LockGate& gate) { __atomic_store_n(&gate.held, 0, __ATOMIC_RELEASE); }

// acquireLock and releaseLock inlined, for the locks every read and put
// takes: the same steps, with the way out to them for anything but a free
// gate and a free word. `gate` is the word's gate, or null to go that way.
inline bool acquireLockInline(LockWord* word, LockGate* gate) {
    const uint32_t me = lockIdOnceSetUp;
    if (me == 0 || !gate || InterlockedCompareExchange(&gate->held, 1, 0) != 0) return acquireLock(word);
    if (InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(word), static_cast<LONG>(me), 0) == 0) return false;
    return acquireWithGateHeld(word);
}

inline void releaseLockInline(LockWord* word, LockGate* gate) {
    if (!gate) return releaseLock(word);
    __atomic_store_n(word, 0u, __ATOMIC_RELEASE);
    leaveGate(*gate);
}

inline bool acquireLockInline(LockWord* word) { return acquireLockInline(word, firstPlaceGate(word)); }
inline void releaseLockInline(LockWord* word) { releaseLockInline(word, firstPlaceGate(word)); }

} // namespace WT
