#include "shared/WriterFlag.h"

#include <windows.h>

namespace {

volatile LONG64* wordOf(WriterFlagRegion* region) { return reinterpret_cast<volatile LONG64*>(&region->waiting); }

} // namespace

// Constant-initialised: it holds no view until the ring opens it.
WriterFlag sharedWriterFlag;

bool WriterFlag::open(const wchar_t* name) {
    // A new paging-file region is zero: no writer waits.
    region_ = static_cast<WriterFlagRegion*>(mapping_.open(name, sizeof(WriterFlagRegion)));
    return region_ != nullptr;
}

uint32_t WriterFlag::nowMicros() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t t = now.QuadPart;
    return static_cast<uint32_t>((t / frequency) * 1000000 + (t % frequency) * 1000000 / frequency);
}

uint64_t WriterFlag::raisedWord(uint32_t writerId, uint32_t stampMicros) {
    return (static_cast<uint64_t>(writerId) << 32) | stampMicros;
}

uint64_t WriterFlag::raise() {
    if (!region_) return 0;
    const uint64_t raised = raisedWord(ownLockId(), nowMicros());
    InterlockedExchange64(wordOf(region_), static_cast<LONG64>(raised));
    return raised;
}

void WriterFlag::lower(uint64_t raised) {
    // Only our own flag: another writer may have raised its own since.
    if (region_ && raised != 0) InterlockedCompareExchange64(wordOf(region_), 0, static_cast<LONG64>(raised));
}

bool WriterFlag::fresh(uint64_t waiting, uint32_t now) {
    // Stale, or stamped in the future: a writer that died, or garbage.
    return waiting != 0 && now - static_cast<uint32_t>(waiting) < honouredMicros;
}

bool WriterFlag::Patience::exhausted(uint32_t now) {
    if (!started_) {
        started_ = true;
        deadline_ = now + honouredMicros;
    }
    return static_cast<int32_t>(deadline_ - now) <= 0;
}

void WriterFlag::standBack(Patience& patience) const {
    for (unsigned spins = 0;; ++spins) {
        const uint64_t waiting = word();
        if (waiting == 0) return;
        const uint32_t now = nowMicros();
        if (!fresh(waiting, now) || patience.exhausted(now)) return;
        // The writer needs a processor to take the lock; on one core only
        // giving it ours lets it run.
        if (spins < 64)
            YieldProcessor();
        else
            SwitchToThread();
    }
}

void FlaggedLockGuard::take(LockRole role, WriterFlag& flag) {
    if (role == LockRole::writer) {
        const uint64_t raised = flag.raise();
        recovered_ = acquireLock(word_);
        flag.lower(raised);
        return;
    }
    // A reader that got in as a writer began to wait lets go again at once:
    // readers polling back to back would otherwise keep it waiting for each
    // of them in turn. Only as long as its patience lasts, whatever the flag
    // says, and never a lock taken over from a dead holder, which its guard
    // must repair.
    WriterFlag::Patience patience;
    for (;;) {
        flag.standBack(patience);
        recovered_ = acquireLock(word_);
        const uint64_t waiting = flag.word();
        if (recovered_ || waiting == 0) return;
        const uint32_t now = WriterFlag::nowMicros();
        if (!WriterFlag::fresh(waiting, now) || patience.exhausted(now)) return;
        releaseLock(word_);
    }
}
