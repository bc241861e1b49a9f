/*
 * Keeps running timings by process and name: count, total and longest, in seconds. attach comes
 * first, as it readies the lock and the tick rate that add divides by. add and snapshot then share
 * the records under that lock until detach.
 */
#include "diag/PerformanceCounter.h"

#include <windows.h>
#include <cmath>
#include <cstring>
#include <new>

void PerformanceCounter::attach(bool switchOn) {
    lock_.init();
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    frequency = static_cast<double>(f.QuadPart);
    on = switchOn;
}

void PerformanceCounter::detach() {
    {
        // The inner block releases the lock before it is destroyed below.
        WT::CriticalSection::Guard guard(lock_);
        records_.clear();
    }
    lock_.destroy();
}

void PerformanceCounter::add(const PerformanceSample& sample) {
    // 5000 ticks at 10000000 a second give 0.0005.
    double elapsed = static_cast<double>(sample.end - sample.start) / frequency;
    // Not a number fails every comparison, so elapsed < 0.0 would let it through.
    if (!(elapsed >= 0.0)) return; // negative or not a number
    WT::CriticalSection::Guard guard(lock_);
    if (!guard) return;
    for (auto& record : records_) {
        if (record.processId == sample.processId && std::strcmp(record.name, sample.name) == 0) {
            record.times += 1;
            record.total += elapsed;
            if (elapsed > record.max) record.max = elapsed;
            return;
        }
    }
    PerformanceRecord record{};
    record.processId = sample.processId;
    std::memcpy(record.name, sample.name, strnlen(sample.name, sizeof record.name - 1));
    record.times = 1;
    record.total = elapsed;
    record.max = elapsed;
    // Called from a scope's destructor, where a throw ends the process: a
    // name that finds no memory goes uncounted.
    try {
        records_.push_back(record);
    } catch (const std::bad_alloc&) {
    }
}

std::vector<PerformanceRecord> PerformanceCounter::snapshot() {
    WT::CriticalSection::Guard guard(lock_);
    // The copy is made before the guard lets go.
    return records_;
}
