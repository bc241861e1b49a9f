// In-process lock with an explicit life: the performance counters' lock exists
// only between process attach and detach, so it is initialised on demand.
#pragma once

#include <windows.h>

namespace WT {

class CriticalSection {
public:
    CriticalSection() = default;
    ~CriticalSection() { destroy(); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void init() {
        if (!live_) {
            InitializeCriticalSection(&cs_);
            live_ = true;
        }
    }
    void destroy() {
        if (live_) {
            DeleteCriticalSection(&cs_);
            live_ = false;
        }
    }
    bool live() const { return live_; }

    class Guard {
    public:
        explicit Guard(CriticalSection& cs) : cs_(cs.live_ ? &cs.cs_ : nullptr) {
            if (cs_) EnterCriticalSection(cs_);
        }
        ~Guard() {
            if (cs_) LeaveCriticalSection(cs_);
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        explicit operator bool() const { return cs_ != nullptr; }

    private:
        CRITICAL_SECTION* cs_;
    };

private:
    CRITICAL_SECTION cs_{};
    bool live_ = false;
};

} // namespace WT
