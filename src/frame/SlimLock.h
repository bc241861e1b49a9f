// An in-process reader-writer lock that needs no set-up or tear-down, for
// small process-wide tables that any thread may read.
#pragma once

#include <windows.h>

namespace WT {

class SlimLock {
public:
    SlimLock() = default;
    SlimLock(const SlimLock&) = delete;
    SlimLock& operator=(const SlimLock&) = delete;

    class Shared {
    public:
        explicit Shared(SlimLock& lock) : lock_(&lock.lock_) { AcquireSRWLockShared(lock_); }
        ~Shared() { ReleaseSRWLockShared(lock_); }
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

    private:
        SRWLOCK* lock_;
    };

    class Exclusive {
    public:
        explicit Exclusive(SlimLock& lock) : lock_(&lock.lock_) { AcquireSRWLockExclusive(lock_); }
        ~Exclusive() { ReleaseSRWLockExclusive(lock_); }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;

    private:
        SRWLOCK* lock_;
    };

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

} // namespace WT
