/*
 * Writes one CSV line per driver call and works out from the ring's write counter how many packets
 * that call stored. before() and after() must bracket each call, since after() uses the time and
 * counter value that before() saved. Without a ring the lines are still written, with an empty
 * serial and 0 stored.
 */
#include "drivesim/SentLog.h"

#include "common/Clock.h"
#include "shared/LoopArray.h"

#include <cerrno>
#include <cstring>

namespace WT {

SentLog::~SentLog() { close(); }

bool SentLog::open(const std::wstring& path) {
    path_ = path;
    file_.reset(_wfopen(path.c_str(), L"wb"));
    if (!file_) {
        std::fwprintf(stderr, L"cannot create %ls: %hs\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // A large buffer keeps the writes off the timed path for most reports.
    std::setvbuf(file_.get(), nullptr, _IOFBF, 1 << 20);
    std::fprintf(file_.get(), "serial,stored,sent_us,kind,x,y,pressure,tilt_x,tilt_y,buttons,cursor\n");
    return true;
}

bool SentLog::watchRing() {
    mapping_.reset(OpenFileMappingW(FILE_MAP_READ, FALSE, ringRegionName));
    if (!mapping_) return false;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, ringRegionSize));
    if (!view_) {
        mapping_.reset();
        return false;
    }
    counter_ = reinterpret_cast<const volatile uint32_t*>(static_cast<const unsigned char*>(view_.get()) +
                                                          offsetof(RingRegion, writeCounter));
    return true;
}

uint32_t SentLog::writeCounter() const { return counter_ ? *counter_ : 0; }

void SentLog::before() {
    if (!file_) return;
    counterBefore_ = writeCounter();
    sentUs_ = counterMicroseconds();
}

uint32_t SentLog::after(const char* kind, const PenReport& report, uint32_t cursor) {
    if (!file_) return 0;
    // Unsigned subtraction stays right when the counter wraps: from 4294967295 to 1 gives 2.
    const uint32_t counter = writeCounter(), sinceBefore = counter - counterBefore_;
    // A context raised during the call (the foreground window moved
    // mid-stroke) empties the ring, which starts again at serial 1: the
    // packets stored are then the ones since.
    const bool emptied = sinceBefore > ringSlotCount;
    // The counter stands one past the last serial. Going from 5 to 7 means 2 packets, the last
    // with serial 6. Going from 900 to 3 wraps to a huge difference, which counts as emptied, and
    // 3 - 1 gives the 2 packets stored since.
    const uint32_t stored = counter_ ? (emptied ? counter - 1 : sinceBefore) : 0;
    if (stored)
        std::fprintf(file_.get(), "%u,%u,", counter - 1, stored);
    else
        std::fprintf(file_.get(), ",0,");
    std::fprintf(file_.get(), "%llu,%s,%u,%u,%u,%d,%d,%u,%u\n", static_cast<unsigned long long>(sentUs_), kind,
                 report.x, report.y, report.pressure, report.tiltX, report.tiltY, report.buttons, cursor);
    return stored;
}

bool SentLog::close() {
    // Cleared before the view is unmapped, because it points into it.
    counter_ = nullptr;
    view_.reset();
    mapping_.reset();
    if (!file_) return true;
    const bool written = closeStdioFile(file_);
    if (!written) std::fwprintf(stderr, L"cannot write %ls\n", path_.c_str());
    return written;
}

} // namespace WT
