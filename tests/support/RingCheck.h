// The pattern that ring tests put into packets: each packet carries the serial
// it expects in x, the writer's own sequence number in y, and a check of both
// in the pressure and the buttons, so a reader can tell a torn, stale or
// misplaced packet from a sound one.
#pragma once

#include "shared/PacketSlot.h"
#include "support/FullPacket.h"
#include "shared/PenReport.h"

#include <cstdint>
#include <string>

namespace WT {

constexpr uint32_t ringCheckContext = 77;
// The tilt every check packet carries, and what it turns into.
constexpr int8_t ringCheckTiltX = 3, ringCheckTiltY = 4;
constexpr int32_t ringCheckAzimuth = 368, ringCheckAltitude = 850;

inline uint32_t ringCheckOf(uint32_t serial, uint32_t sequence) {
    uint32_t h = serial * 2654435761u ^ (sequence + 0x9E3779B9u);
    h ^= h >> 15;
    return (h * 2246822519u) & 0x7FFFFFFF;
}

inline PenReport ringCheckReport(uint32_t serial, uint32_t sequence) {
    PenReport report{};
    report.x = serial;
    report.y = sequence;
    report.pressure = ringCheckOf(serial, sequence);
    report.tiltX = ringCheckTiltX;
    report.tiltY = ringCheckTiltY;
    report.buttons = static_cast<uint8_t>(report.pressure);
    return report;
}

// Empty when the packet is one of the pattern's (stored for a context that
// maps nothing), else what is wrong with it. Takes a stored slot or a packet
// as an application of this width receives it.
template <class Packet>
std::string ringCheckFault(const Packet& p) {
    if (handleValue(p.pkContext) != ringCheckContext) return "context";
    if (p.pkStatus != 0 || p.pkChanged != 0x15D4) return "status or changed";
    uint32_t check = ringCheckOf(static_cast<uint32_t>(p.pkX), static_cast<uint32_t>(p.pkY));
    if (p.pkNormalPressure != check || p.pkTangentPressure != check) return "pressure check";
    if (p.pkButtons != (check & 0xFF)) return "buttons check";
    if (p.orAzimuth != ringCheckAzimuth || p.orAltitude != ringCheckAltitude) return "orientation";
    return {};
}

} // namespace WT
