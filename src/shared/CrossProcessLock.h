// The cross-process spin lock: a 32-bit word in shared memory holding 0 when
// free or the holder's process id.
#pragma once

#include <cstdint>

using LockWord = volatile uint32_t;

// True when the lock was taken over from a holder that had died (or from an
// earlier process with this process's id): what it guards may be half changed.
bool acquireLock(LockWord* word);
void releaseLock(LockWord* word);

// The id written into lock words by this process.
uint32_t ownLockId();

namespace WT {
// The same once set up, else 0: for the inlined lock.
extern uint32_t lockIdOnceSetUp;
// acquireLock for a caller that holds the word's gate and found the word taken.
bool acquireWithGateHeld(LockWord* word);
}

// Holds a lock for one scope; a null word (a region that could not be mapped)
// holds nothing.
class LockGuard {
public:
    explicit LockGuard(LockWord* word) : word_(word) {
        if (word_) recovered_ = acquireLock(word_);
    }
    ~LockGuard() {
        if (word_) releaseLock(word_);
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

    // Taken over from a holder that died inside its operation.
    bool recovered() const { return recovered_; }

private:
    LockWord* word_;
    bool recovered_ = false;
};

namespace WT {
// True when the process named in a lock word cannot be holding it: no such
// process runs, or the process with that id has not loaded the library. A
// process that has loaded it, or that may not be asked, is a holder: a
// library process frees a word left under its own id itself.
bool lockHolderIsGone(uint32_t holder);

// Frees the word when it holds this process's id while no thread of this
// process holds the lock: an earlier process with the same id left it.
void freeIfLeftUnderOwnId(LockWord* word);
}
