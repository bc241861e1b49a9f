// Per-name timing statistics of the process, filled by PerformanceScope.
#pragma once

#include "frame/CriticalSection.h"

#include <cstdint>
#include <string>
#include <vector>

struct PerformanceSample {
    uint32_t processId;
    char name[100];
    int64_t start;
    int64_t end;
};

struct PerformanceRecord {
    uint32_t processId;
    char name[100];
    uint32_t times;
    double total;
    double max;
};

class PerformanceCounter {
public:
    bool on = false;
    double frequency = 0.0;

    // Attach and detach: the lock lives only between the two.
    void attach(bool switchOn);
    void detach();

    void add(const PerformanceSample& sample);
    std::vector<PerformanceRecord> snapshot();

    // Appends the report to "performance.log"; nothing when no scope ended.
    void dump(uint32_t processId);
    // The report's text for the current records.
    std::string reportText(uint32_t processId, const std::string& timeText, const std::string& exeName);

private:
    std::vector<PerformanceRecord> records_;
    WT::CriticalSection lock_;
};

// The process-wide counter that every performance scope adds to.
extern PerformanceCounter performanceCounter;
