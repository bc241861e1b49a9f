// What the stress controller and its workers share: the control region they
// talk through, the pattern the driver puts into every pen report, and the
// check that a packet read back still carries one report whole.
#pragma once

#include "shared/PacketSlot.h"
#include "frame/Wintab.h"
#include "shared/PenReport.h"
#include "frame/UniqueHandle.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace WT {
namespace stress {

// Slot 0 is the driver, 1..4 the applications, 5 the hostile process of a
// hostile run (an ordinary run has none).
constexpr int slotCount = 6;
constexpr int hostileSlot = 5;
constexpr const wchar_t* controlRegionName = L"WTStress_Control";

enum Command : uint32_t {
    commandNone = 0,
    commandHoldTable,    // take the table lock and keep it until killed
    commandHoldRing,     // the same with the ring lock
    commandCrashTable,   // take the table lock and crash
    commandCrashRing,    // take the ring lock and crash
    commandCrashInCopy,  // crash inside the library while it copies packets
    commandCrashLinger,  // crash in a lock or in a copy, then linger: the
                         // process's own filter, after the library's, never
                         // returns (as an error reporter or a debugger holds it)
};

struct Slot {
    volatile uint32_t processId;
    volatile uint32_t ready;      // set once the library is loaded and set up
    volatile uint32_t progress;   // moves on with every operation
    volatile uint32_t command;    // a fault the controller asks for
    volatile uint32_t holding;    // 1 while a fault holds a lock
    volatile uint32_t operation;  // what the worker is doing now (for hang reports)
    volatile uint32_t operations;
    volatile uint32_t packets;    // packets checked
    volatile uint32_t torn;
    volatile uint32_t violations;
    volatile uint32_t crashing;   // set just before a crash that was asked for
    volatile uint32_t lingering;  // set by the worker's own filter as it lingers
    volatile uint32_t strays;      // messages to a window nobody asked them for
    volatile uint32_t idle;        // an application that has closed its contexts
};

struct Control {
    volatile uint32_t stop;
    volatile uint32_t hostile;    // a hostile run: the regions are scribbled on
    volatile uint32_t scribble;   // the hostile process writes while this is set
    volatile uint32_t appsStop;   // the applications close their contexts and wait
    Slot slots[slotCount];
};

// A message that the library must never have posted to one of a worker's
// windows: a closing or command message, or an application message outside
// the window's own Wintab range (every context here has WT_DEFBASE), or any
// application message for a window without a context.
inline bool strayMessage(UINT message, bool hasContext) {
    if (message == WM_CLOSE || message == WM_COMMAND || message == WM_SYSCOMMAND) return true;
    if (message < WM_USER || message > 0xFFFF) return false;
    return !hasContext || message < WT_DEFBASE || message > WT_DEFBASE + 7;
}

// The pattern: the driver's own report number k (24 bits) is x; everything
// else in the report is derived from k, so a packet whose fields come from
// two different reports, or from none, fails the check.
constexpr int32_t extent = 1 << 24;
constexpr uint32_t deviceId = 0x53545253;  // no stroke algorithm is set up for it

inline uint32_t mix(uint32_t k) {
    k ^= k >> 16;
    k *= 0x7FEB352Du;
    k ^= k >> 15;
    k *= 0x846CA68Bu;
    k ^= k >> 16;
    return k;
}

struct Expected {
    int32_t x, y;
    uint32_t pressure, buttons, cursor;
    int8_t tiltX, tiltY;
    int32_t azimuth, altitude;
};

inline Expected expectedFor(uint32_t k) {
    k &= extent - 1;
    const uint32_t h = mix(k);
    Expected e{};
    e.x = static_cast<int32_t>(k);
    e.y = static_cast<int32_t>(h & (extent - 1));
    e.pressure = 1 + (h >> 8) % 1000;
    // One button changes from one report to the next (a Gray code), as a pen
    // does: a report that changes several buttons is stored as one packet
    // per change, and that happens here only after reports that went nowhere.
    e.buttons = (k ^ (k >> 1)) & 0xFF;
    e.cursor = 1 + (k >> 6) % 3;
    e.tiltX = static_cast<int8_t>(static_cast<int>((h >> 3) % 121) - 60);
    e.tiltY = static_cast<int8_t>(static_cast<int>((h >> 11) % 121) - 60);
    const double tx = e.tiltX, ty = e.tiltY;
    e.altitude = static_cast<int32_t>(std::trunc(90.0 - std::sqrt(tx * tx + ty * ty))) * 10;
    e.azimuth = static_cast<int32_t>(std::trunc(std::atan2(-tx, -ty) * 1800.0 / 3.14159 + 1800.0));
    return e;
}

inline PenReport reportFor(uint32_t k) {
    const Expected e = expectedFor(k);
    PenReport r{};
    r.x = static_cast<uint32_t>(e.x);
    r.y = static_cast<uint32_t>(e.y);
    r.carried8 = k;
    r.carried12 = ~k;
    r.pressure = e.pressure;
    r.tiltX = e.tiltX;
    r.tiltY = e.tiltY;
    r.buttons = static_cast<uint8_t>(e.buttons);
    return r;
}

// A packet as read back: the fields its layout carried.
struct ReadPacket {
    PacketSlot fields{};
    uint32_t present = 0;  // PK_ bits
};

constexpr uint32_t bitX = 0x0080, bitSerial = 0x0010;

// The handle's bytes in this process's packets: a 64-bit program's is 8.
constexpr uint32_t handleBytes = sizeof(void*);

// Bytes of one packet for lcPktData with a 32-bit handle, as the shared
// record keeps it in every width; written here again so the test does not
// lean on the library's own count.
inline uint32_t storedSize(uint32_t pktData) {
    uint32_t size = 0;
    for (uint32_t bit = 1; bit <= 0x0800; bit <<= 1)
        if (pktData & bit) size += 4;
    if (pktData & 0x1000) size += 12;
    if (pktData & 0x2000) size += 12;
    return size;
}

// Bytes of one packet in this process's buffer: with a handle, a 64-bit
// record has 4 more and is padded to a multiple of 8.
inline uint32_t layoutSize(uint32_t pktData) {
    if (!(pktData & 0x0001)) return storedSize(pktData);
    const uint32_t size = storedSize(pktData) - 4 + handleBytes;
    return (size + handleBytes - 1) / handleBytes * handleBytes;
}

inline ReadPacket parsePacket(uint32_t pktData, const unsigned char* p) {
    ReadPacket out;
    out.present = pktData & 0x3FFF;
    auto* words = reinterpret_cast<uint32_t*>(&out.fields);
    size_t at = 0;
    for (int i = 0; i < 12; ++i) {
        if (!(pktData & (1u << i))) continue;
        std::memcpy(&words[i], p + at, 4);
        if (i == 0 && handleBytes == 8) {
            // The 32-bit handle, zero-extended; anything above reads as no handle.
            uint32_t high = 0;
            std::memcpy(&high, p + at + 4, 4);
            if (high != 0) words[0] = 0;
            at += 4;
        }
        at += 4;
    }
    if (pktData & 0x1000) {
        std::memcpy(&words[12], p + at, 12);
        at += 12;
    }
    if (pktData & 0x2000) std::memcpy(&words[15], p + at, 12);
    return out;
}

// Empty when the packet is one report of the pattern, whole; else what is off.
inline std::string packetFault(const ReadPacket& r) {
    const PacketSlot& p = r.fields;
    auto has = [&](uint32_t bit) { return (r.present & bit) != 0; };
    if (!has(bitX)) return {};
    if (p.pkX < 0 || p.pkX >= extent) return "x outside the pattern";
    const Expected e = expectedFor(static_cast<uint32_t>(p.pkX));
    char text[160];
    auto fault = [&](const char* what, long long got, long long want) {
        std::snprintf(text, sizeof text, "%s %lld, expected %lld (report %d)", what, got, want, p.pkX);
        return std::string(text);
    };
    if (has(0x0001) && p.pkContext == 0) return "context 0";
    if (has(0x0002) && p.pkStatus != 0) return fault("status", p.pkStatus, 0);
    if (has(0x0008) && p.pkChanged != 0x15D4) return fault("changed", p.pkChanged, 0x15D4);
    if (has(0x0020) && p.pkCursor != e.cursor) return fault("cursor", p.pkCursor, e.cursor);
    // The time-out repeats the last report with no pressure, releasing its
    // buttons one packet each.
    const bool timeOut = (!has(0x0400) || p.pkNormalPressure == 0) && (!has(0x0800) || p.pkTangentPressure == 0);
    // A packet for one of several changed buttons holds the report's mask for
    // the lower buttons and the previous packet's for the higher ones, which
    // this packet alone does not tell: only the report's eight buttons may show.
    if (has(0x0040) && (p.pkButtons & ~0xFFu) != 0) return fault("buttons", p.pkButtons, e.buttons);
    if (has(0x0100) && p.pkY != e.y) return fault("y", p.pkY, e.y);
    if (has(0x0200) && p.pkZ != 0) return fault("z", p.pkZ, 0);
    if (has(0x0400) && !timeOut && p.pkNormalPressure != e.pressure)
        return fault("pressure", p.pkNormalPressure, e.pressure);
    if (has(0x0800) && !timeOut && p.pkTangentPressure != e.pressure)
        return fault("tangent pressure", p.pkTangentPressure, e.pressure);
    if (has(0x0400) && has(0x0800) && p.pkNormalPressure != p.pkTangentPressure)
        return fault("tangent pressure", p.pkTangentPressure, p.pkNormalPressure);
    if (has(0x1000)) {
        if (p.orAzimuth != e.azimuth) return fault("azimuth", p.orAzimuth, e.azimuth);
        if (p.orAltitude != e.altitude) return fault("altitude", p.orAltitude, e.altitude);
        if (p.orTwist != 0) return fault("twist", p.orTwist, 0);
    }
    if (has(0x2000) && (p.roPitch != 0 || p.roRoll != 0 || p.roYaw != 0)) return "rotation not 0";
    return {};
}

// The hostile process of a hostile run (StressHostile.cpp).
int runHostile(Control& control, Slot& me, uint32_t seed);

inline ReadPacket fromSlot(const PacketSlot& slot) {
    ReadPacket r;
    r.fields = slot;
    r.present = 0x3FFF;
    return r;
}

} // namespace stress
} // namespace WT

// Maps an existing named region for the rest of the process; null when there
// is none. The owners are kept until the process ends.
template <class T>
T* mapForLife(const wchar_t* name) {
    struct Held {
        WT::UniqueHandle mapping;
        WT::UniqueMapView view;
    };
    static std::vector<Held> held;
    WT::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name));
    if (!mapping) return nullptr;
    WT::UniqueMapView view(MapViewOfFile(mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    T* region = static_cast<T*>(view.get());
    if (region) held.push_back({std::move(mapping), std::move(view)});
    return region;
}
