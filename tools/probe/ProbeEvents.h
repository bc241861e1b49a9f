// What the probe received, in arrival order: Wintab messages and packets.
#pragma once

#include "probe/WintabClient.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace WT {

struct ProbeEvent {
    uint32_t ms;        // since the probe opened its context
    uint64_t us;        // the shared clock (microseconds of the performance counter)
    int message;        // offset from lcMsgBase, or -1 for a packet
    uint64_t wParam;
    int64_t lParam;
    ProbePacket packet;
};

class ProbeEvents {
public:
    void message(uint32_t ms, uint64_t us, int offset, WPARAM wParam, LPARAM lParam);
    void packet(uint32_t ms, uint64_t us, const ProbePacket& packet);

    const std::vector<ProbeEvent>& events() const { return events_; }
    size_t packets() const { return packets_; }
    size_t messages() const { return messages_; }
    // Counts per message name, for the summary.
    const std::map<std::string, size_t>& messageCounts() const { return counts_; }
    // Events beyond the kept limit are counted, not kept.
    size_t dropped() const { return dropped_; }

    // One line per event, with the shared clock's time of its receipt last;
    // false when the file cannot be written.
    bool writeCsv(const std::wstring& path) const;

    static const char* messageName(int offset);

private:
    bool keep();
    std::vector<ProbeEvent> events_;
    std::map<std::string, size_t> counts_;
    size_t packets_ = 0;
    size_t messages_ = 0;
    size_t dropped_ = 0;
};

} // namespace WT
