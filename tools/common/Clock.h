// The clock the simulator and the probe share: the performance counter runs
// system-wide, so a time taken in one process compares with one taken in
// another.
#pragma once

#include <windows.h>

#include <cstdint>

namespace WT {

// Microseconds of the performance counter.
inline uint64_t counterMicroseconds() {
    static const uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const uint64_t ticks = static_cast<uint64_t>(counter.QuadPart);
    // In two steps, so the product cannot overflow.
    return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

} // namespace WT
