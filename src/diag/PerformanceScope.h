// A named timer for a function body: one test of the switch when the counters
// are off.
#pragma once

#include "diag/PerformanceCounter.h"

#include <windows.h>
#include <cstring>

class PerformanceScope {
public:
    explicit PerformanceScope(const char* name) : name_(name) {
        if (performanceCounter.on) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            start_ = now.QuadPart;
        }
    }
    ~PerformanceScope() {
        if (!performanceCounter.on) return;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        PerformanceSample sample;
        sample.processId = GetCurrentProcessId();
        size_t len = strnlen(name_, sizeof sample.name - 1);
        std::memcpy(sample.name, name_, len);
        sample.name[len] = '\0';
        sample.start = start_;
        sample.end = now.QuadPart;
        performanceCounter.add(sample);
    }
    PerformanceScope(const PerformanceScope&) = delete;
    PerformanceScope& operator=(const PerformanceScope&) = delete;

private:
    const char* name_;
    int64_t start_ = 0;
};
