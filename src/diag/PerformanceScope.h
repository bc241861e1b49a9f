// A named timer for a function body: one test of the switch when the counters
// are off.
#pragma once

#include "diag/PerformanceCounter.h"

#include <windows.h>
#include <cstring>

class PerformanceScope {
public:
    explicit PerformanceScope(const char* name) : name_(name) {
        if (performanceCounter.on) start_ = now();
    }
    ~PerformanceScope() {
        if (performanceCounter.on) record(name_, start_);
    }
    PerformanceScope(const PerformanceScope&) = delete;
    PerformanceScope& operator=(const PerformanceScope&) = delete;

private:
    static int64_t now() {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        return counter.QuadPart;
    }
    // Out of line: an export that inlined the sample would set up its frame
    // on every call, counters on or off.
    __attribute__((noinline)) static void record(const char* name, int64_t start) {
        const int64_t end = now();
        PerformanceSample sample;
        sample.processId = GetCurrentProcessId();
        size_t len = strnlen(name, sizeof sample.name - 1);
        std::memcpy(sample.name, name, len);
        sample.name[len] = '\0';
        sample.start = start;
        sample.end = end;
        performanceCounter.add(sample);
    }

    const char* name_;
    int64_t start_ = 0;
};
