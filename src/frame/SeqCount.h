// Lets readers of a small table that changes rarely take no lock: a writer
// (one at a time, under a lock of its own) makes the count odd while it
// changes the table, and a reader that saw the count change reads again.
// Readers read the fields with single loads (readOnce).
#pragma once

#include <windows.h>
#include <atomic>
#include <cstdint>

namespace WT {

template <class T>
T readOnce(const T& field) {
    return *static_cast<const volatile T*>(&field);
}

class SeqCount {
public:
    uint32_t readBegin() const {
        for (;;) {
            const uint32_t seen = count_.load(std::memory_order_acquire);
            if (!(seen & 1)) return seen;
            YieldProcessor();
        }
    }
    // True when a writer changed the table since readBegin gave `seen`.
    bool changedSince(uint32_t seen) const {
        std::atomic_thread_fence(std::memory_order_acquire);
        return count_.load(std::memory_order_relaxed) != seen;
    }
    void writeBegin() {
        count_.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    void writeEnd() { count_.fetch_add(1, std::memory_order_release); }

    // Brackets one change.
    class Write {
    public:
        explicit Write(SeqCount& count) : count_(count) { count_.writeBegin(); }
        ~Write() { count_.writeEnd(); }
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;

    private:
        SeqCount& count_;
    };

private:
    std::atomic<uint32_t> count_{0};
};

} // namespace WT
