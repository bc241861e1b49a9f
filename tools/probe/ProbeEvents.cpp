/*
 * Keeps messages and packets in one list, in the order they are reported, and writes that list as
 * CSV. The totals are raised before keep decides whether the event is stored, so the summary stays
 * right after the list is full. A packet is marked by message -1, which readers of the list must
 * test before they use the packet fields.
 */
#include "probe/ProbeEvents.h"

#include "frame/UniqueStdioFile.h"

#include <cstdio>

namespace WT {

namespace {

// A probe left running for hours stops keeping events, not working.
constexpr size_t eventsKept = 2000000;

} // namespace

const char* ProbeEvents::messageName(int offset) {
    static const char* const names[] = {"WT_PACKET",     "WT_CTXOPEN",   "WT_CTXCLOSE",   "WT_CTXUPDATE",
                                        "WT_CTXOVERLAP", "WT_PROXIMITY", "WT_INFOCHANGE", "WT_CSRCHANGE"};
    return offset >= 0 && offset < 8 ? names[offset] : "packet";
}

// Must be called once for each event, because a refusal also counts it as dropped. With 2000000
// events stored, the next one is refused.
bool ProbeEvents::keep() {
    if (events_.size() < eventsKept) return true;
    ++dropped_;
    return false;
}

void ProbeEvents::message(uint32_t ms, uint64_t us, int offset, WPARAM wParam, LPARAM lParam) {
    ++messages_;
    ++counts_[messageName(offset)];
    if (keep()) events_.push_back({ms, us, offset, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam), {}});
}

void ProbeEvents::packet(uint32_t ms, uint64_t us, const ProbePacket& packet) {
    ++packets_;
    if (keep()) events_.push_back({ms, us, -1, 0, 0, packet});
}

bool ProbeEvents::writeCsv(const std::wstring& path) const {
    UniqueStdioFile file(_wfopen(path.c_str(), L"wb"));
    FILE* f = file.get();
    if (!f) return false;
    std::fprintf(f, "ms,event,wparam,lparam,context,status,time,changed,serial,cursor,buttons,x,y,z,"
                    "normal_pressure,tangent_pressure,azimuth,altitude,twist,pitch,roll,yaw,received_us\n");
    // Both kinds of row must follow the header's column order. A message leaves the packet columns
    // blank, and a packet leaves wparam and lparam blank.
    for (const ProbeEvent& e : events_) {
        if (e.message >= 0) {
            std::fprintf(f, "%u,%s,%llu,%lld,,,,,,,,,,,,,,,,,,,%llu\n", e.ms, messageName(e.message),
                         static_cast<unsigned long long>(e.wParam), static_cast<long long>(e.lParam),
                         static_cast<unsigned long long>(e.us));
            continue;
        }
        const ProbePacket& p = e.packet;
        std::fprintf(f, "%u,packet,,,%u,%u,%u,%u,%u,%u,%u,%d,%d,%d,%u,%u,%d,%d,%d,%d,%d,%d,%llu\n", e.ms,
                     static_cast<unsigned>(p.context), p.status, p.time, p.changed, p.serial, p.cursor, p.buttons, p.x,
                     p.y, p.z, p.normalPressure, p.tangentPressure, p.azimuth, p.altitude, p.twist, p.pitch, p.roll,
                     p.yaw, static_cast<unsigned long long>(e.us));
    }
    // Buffered output may fail only when closing flushes it, so the result comes from the close.
    return closeStdioFile(file);
}

} // namespace WT
