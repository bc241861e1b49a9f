// The simulator's side file: one line per call that hands the library a pen
// report or a time-out, with the shared clock's time of the call and what it
// stored, read from the ring's write counter (the driver is the ring's only
// writer): `serial` is the last packet stored and `stored` their number, 0
// or 1 as a rule, more when a stroke algorithm releases points it held, and
// counted from serial 1 when the call emptied the ring. The demo joins it
// with what the probe received.
#pragma once

#include "frame/UniqueHandle.h"
#include "shared/PenReport.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace WT {

class SentLog {
public:
    SentLog() = default;
    ~SentLog();
    SentLog(const SentLog&) = delete;
    SentLog& operator=(const SentLog&) = delete;

    // Creates the file and writes its header; prints why and returns false
    // when it cannot.
    bool open(const std::wstring& path);
    // Maps the packet ring the library has created, to read its counter.
    // False when the ring is not there: serials are then left empty.
    bool watchRing();
    bool watching() const { return counter_ != nullptr; }

    // Around each call: before() takes the time and the counter, after()
    // writes the line and returns the number of packets the call stored.
    void before();
    uint32_t after(const char* kind, const PenReport& report, uint32_t cursor);

    // Flushes and closes; false when something could not be written.
    bool close();

private:
    uint32_t writeCounter() const;

    FILE* file_ = nullptr;
    UniqueHandle mapping_;
    void* view_ = nullptr;
    const volatile uint32_t* counter_ = nullptr;
    uint64_t sentUs_ = 0;
    uint32_t counterBefore_ = 0;
    std::wstring path_;
};

} // namespace WT
