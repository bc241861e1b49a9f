// A process-local gate in front of each lock word: a thread of this process
// touches a word only while it holds the word's gate. So the gate tells
// whether a thread of this process holds the lock, and a word that holds
// this process's id behind an open gate was left by an earlier process that
// had the same id.
#pragma once

#include "shared/CrossProcessLock.h"

#include <windows.h>

namespace WT {

struct LockGate {
    void* volatile word;      // the word's address; null while the entry is free
    volatile LONG held;       // 1 while a thread of this process holds the lock
};

// The word's gate, made on first use; null when every entry is taken (the
// lock then works without one, as a lock without own-id recovery).
LockGate* gateFor(LockWord* word);
// The word's gate if one was ever made; a word without one was never taken
// by this process.
LockGate* existingGate(LockWord* word);

// Spins until the gate is held; `pause` is the waiting step, called with the
// number of tries so far.
template <class Pause>
void enterGate(LockGate& gate, Pause pause) {
    for (unsigned tries = 1; InterlockedCompareExchange(&gate.held, 1, 0) != 0; ++tries) pause(tries);
}

inline void leaveGate(LockGate& gate) { InterlockedExchange(&gate.held, 0); }

} // namespace WT
