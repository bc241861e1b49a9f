// An in-process reader-writer lock that needs no set-up or tear-down, for
// small process-wide tables that any thread may read.
#pragma once

#include <windows.h>

namespace WT {

class SlimLock {
    template <void(WINAPI* Acquire)(PSRWLOCK), void(WINAPI* Release)(PSRWLOCK)>
    class Guard {
    public:
        explicit Guard(SlimLock& lock) : lock_(&lock.lock_) { Acquire(lock_); }
        ~Guard() { Release(lock_); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        SRWLOCK* lock_;
    };

public:
    SlimLock() = default;
    SlimLock(const SlimLock&) = delete;
    SlimLock& operator=(const SlimLock&) = delete;

    using Shared = Guard<AcquireSRWLockShared, ReleaseSRWLockShared>;
    using Exclusive = Guard<AcquireSRWLockExclusive, ReleaseSRWLockExclusive>;

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

} // namespace WT
