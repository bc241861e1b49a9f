// Writer preference for the shared locks. The driver, about to wait for a
// lock, raises a flag in a small region of its own, and this library's
// readers stand back before they take a lock, so that applications polling
// back to back cannot keep the driver out. The lock words stay as every build
// of the library reads them: a process that ignores the flag only competes
// as before.
#pragma once

#include "shared/CrossProcessLock.h"
#include "shared/LockGate.h"
#include "shared/SharedMapping.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Who waits and since when, in one word so that it is read and cleared
// whole: the writer's process id in the high half, a microsecond stamp in
// the low half; 0 when no writer waits.
struct WriterFlagRegion {
    uint64_t waiting;
    uint32_t reserved[14];
};

static_assert(sizeof(WriterFlagRegion) == 64, "");
static_assert(offsetof(WriterFlagRegion, waiting) == 0, "");
static_assert(offsetof(WriterFlagRegion, reserved) == 8, "");

class WriterFlag {
public:
    // Any process of the user may write the flag: a reader honours one only
    // while its stamp is younger than this, and waits no longer than this in
    // all, whatever the word says. A writer that dies with its flag raised
    // holds nobody up for longer.
    static constexpr uint32_t honouredMicros = 1000;

    // The library's flag. It holds only a pointer, so it is constant-
    // initialised and any object's constructor may use it; a
    // SharedWriterFlagMapping maps its region for the process's library
    // objects, and while none does no writer waits.
    static WriterFlag& shared();
    static constexpr const wchar_t* sharedName = L"QXWriterWaiting_WINTAB32";

    constexpr WriterFlag() = default;
    WriterFlag(const WriterFlag&) = delete;
    WriterFlag& operator=(const WriterFlag&) = delete;

    // The region's view, owned by the caller; null lets go of it.
    void attach(void* view) { region_ = static_cast<WriterFlagRegion*>(view); }
    bool mapped() const { return region_ != nullptr; }

    // The writer, before it waits for a lock: the word it raised, which it
    // hands back once it holds the lock.
    uint64_t raise();
    void lower(uint64_t raised);
    // How long a reader has stood back in one call: its deadline starts at
    // the first fresh flag it meets. The clock is read only then.
    class Patience {
    public:
        bool exhausted(uint32_t now);

    private:
        bool started_ = false;
        uint32_t deadline_ = 0;
    };
    // A reader, before it takes a lock: waits while a writer waits, as long
    // as its patience lasts.
    void standBack(Patience& patience) const;
    // True when `waiting` names a writer that waits now, at `now`.
    static bool fresh(uint64_t waiting, uint32_t now);

    // The word as it is now.
    uint64_t word() const { return region_ ? __atomic_load_n(&region_->waiting, __ATOMIC_ACQUIRE) : 0; }
    static uint64_t raisedWord(uint32_t writerId, uint32_t stampMicros);
    static uint32_t nowMicros();

private:
    WriterFlagRegion* region_ = nullptr;
};

static_assert(std::is_trivially_destructible<WriterFlag>::value, "the shared flag is constant-initialised");

enum class LockRole { reader, writer };

// A shared lock taken by a reader once no writer waits, or by a writer with
// its flag raised while it waits.
class FlaggedLockGuard {
public:
    FlaggedLockGuard(LockWord* word, LockRole role, WriterFlag& flag = WriterFlag::shared()) : word_(word) {
        if (!word_) return;
        // A reader while no writer waits, before and after: the lock alone.
        if (role == LockRole::reader && flag.word() == 0) {
            recovered_ = WT::acquireLockInline(word_);
            if (recovered_ || flag.word() == 0) return;
            WT::releaseLockInline(word_);
        }
        take(role, flag);
    }
    ~FlaggedLockGuard() {
        if (word_) WT::releaseLockInline(word_);
    }
    FlaggedLockGuard(const FlaggedLockGuard&) = delete;
    FlaggedLockGuard& operator=(const FlaggedLockGuard&) = delete;

    // Taken over from a holder that died inside its operation.
    bool recovered() const { return recovered_; }

private:
    void take(LockRole role, WriterFlag& flag);

    LockWord* word_;
    bool recovered_ = false;
};

// Maps the library's flag and attaches it for as long as it lives.
class SharedWriterFlagMapping {
public:
    SharedWriterFlagMapping() {
        // A new paging-file region is zero: no writer waits.
        WriterFlag::shared().attach(mapping_.open(WriterFlag::sharedName, sizeof(WriterFlagRegion)));
    }
    ~SharedWriterFlagMapping() { WriterFlag::shared().attach(nullptr); }
    SharedWriterFlagMapping(const SharedWriterFlagMapping&) = delete;
    SharedWriterFlagMapping& operator=(const SharedWriterFlagMapping&) = delete;

private:
    SharedMapping mapping_;
};

extern WriterFlag sharedWriterFlag;

inline WriterFlag& WriterFlag::shared() { return sharedWriterFlag; }
