#include "shared/LoopArray.h"

#include "contexts/CtxManager.h"
#include "delivery/PacketConversion.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceScope.h"
#include "frame/Wintab.h"
#include "shared/LockRegistry.h"
#include "shared/WriterFlag.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One read of a field that another process may change at any time.
template <class T>
T readOnce(const T& field) {
    return *static_cast<const volatile T*>(&field);
}

constexpr uint32_t changedOnEveryPacket = 0x15D4;
constexpr uint32_t changedInNewRegion = 0x15F4;

// The reading context's cursor goes back to its record only if the record
// still holds the handle and nobody moved the cursor on meanwhile. The table
// lock cannot be taken under the ring lock, so this runs after it.
void storeLastCursor(const ReadingContext& reader, int32_t before) {
    if (reader.lastCursor == before) return;
    ctxManager.changeContext(reader.handle, [&](ContextRecord& record) {
        if (record.lastCursor == before) record.lastCursor = reader.lastCursor;
    });
}

// Both counters in one store: a process terminated inside an update leaves
// them as they were or as they became, never half changed.
void storeCounters(RingRegion& region, uint32_t writeCounter, uint32_t readCounter) {
    const uint64_t both = (static_cast<uint64_t>(readCounter) << 32) | writeCounter;
    InterlockedExchange64(reinterpret_cast<volatile LONG64*>(&region.writeCounter), static_cast<LONG64>(both));
}

static_assert(offsetof(RingRegion, readCounter) == offsetof(RingRegion, writeCounter) + 4, "");

} // namespace

ReadingContext ReadingContext::of(const ContextRecord& record) {
    ReadingContext reader;
    reader.handle = readOnce(record.handle);
    reader.pktData = readOnce(record.logContext.lcPktData);
    // The stride is this process's own record size: the stored packetSize may
    // have been written by a process of the other width.
    reader.packetSize = nativePacketSizeOf(reader.pktData);
    reader.msgBase = readOnce(record.logContext.lcMsgBase);
    const int32_t window = static_cast<int32_t>(readOnce(record.ownerWindow));
    reader.window = reinterpret_cast<HWND>(static_cast<intptr_t>(window));
    reader.lastCursor = readOnce(record.lastCursor);
    return reader;
}

namespace {

// The first packet's serial is 1: a counter of 0 is a region not yet set up.
bool ringIsSetUp(const void* view) { return static_cast<const RingRegion*>(view)->writeCounter != 0; }

} // namespace

LoopArray::LoopArray(const wchar_t* regionName) {
    bool created = false;
    RegionSetUpGuard setUp(regionName, ringRegionSize, ringIsSetUp);
    region_ = static_cast<RingRegion*>(mapping_.open(regionName, ringRegionSize, &created));
    if (!region_) return;
    if (created) {
        region_->writeCounter = 1;
        region_->readCounter = 0;
        region_->ringLock = 0;
        for (auto& slot : region_->slots) {
            slot.pkZ = 0;
            slot.orAzimuth = slot.orAltitude = slot.orTwist = 0;
            slot.pkChanged = changedInNewRegion;
        }
    }
    registerLock(&region_->ringLock);
}

LoopArray::~LoopArray() {
    if (region_) unregisterLock(&region_->ringLock);
    mapping_.close();
    region_ = nullptr;
}

uint32_t LoopArray::put(ContextRecord& context, const PenReport& report, uint32_t cursorNumber) {
    PerformanceScope scope("LoopArray::put()");
    if (!region_) return 0;

    // The context's fields into a private record for the mapping, under the
    // table lock: another process may close or reuse the record at any time,
    // and a packet is never made for a record that holds no context.
    ContextRecord mapping{};
    uint32_t handle = 0, realCursor = 0;
    {
        TableLock table(ctxManager, TableLock::reading, LockRole::writer);
        handle = context.handle;
        realCursor = context.realCursor;
        mapping.saiVersion11 = context.saiVersion11;
        const LOGCONTEXTW& lc = context.logContext;
        mapping.logContext.lcInOrgX = lc.lcInOrgX;
        mapping.logContext.lcInOrgY = lc.lcInOrgY;
        mapping.logContext.lcInExtX = lc.lcInExtX;
        mapping.logContext.lcInExtY = lc.lcInExtY;
        mapping.logContext.lcOutOrgX = lc.lcOutOrgX;
        mapping.logContext.lcOutOrgY = lc.lcOutOrgY;
        mapping.logContext.lcOutExtX = lc.lcOutExtX;
        mapping.logContext.lcOutExtY = lc.lcOutExtY;
    }
    if (handle == 0) return 0;

    // The packet is made up in private; the slot is written only under the
    // lock, together with the counter, so a clear in between cannot leave a
    // published serial on an older packet.
    PacketSlot packet{};
    packet.pkContext = handle;
    packet.pkStatus = 0;
    packet.pkTime = GetTickCount();
    packet.pkCursor = realCursor != 0 ? cursorNumber : 1;
    packet.pkX = static_cast<int32_t>(report.x);
    packet.pkY = static_cast<int32_t>(report.y);
    packet.pkNormalPressure = packet.pkTangentPressure = report.pressure;
    packet.pkButtons = report.buttons;
    packet.pkChanged = changedOnEveryPacket;
    mapPosition(mapping, packet);

    const double tx = report.tiltX, ty = report.tiltY;
    // Whole degrees first, then tenths.
    packet.orAltitude = static_cast<int32_t>(std::trunc(90.0 - std::sqrt(tx * tx + ty * ty))) * 10;
    packet.orAzimuth = static_cast<int32_t>(std::trunc(std::atan2(-tx, -ty) * 1800.0 / 3.14159 + 1800.0));

    FlaggedLockGuard lock(&region_->ringLock, LockRole::writer);
    uint32_t readCounter = 0, serial = 1;
    soundCountersLocked(readCounter, serial);
    packet.pkSerialNumber = serial;
    // The whole slot: the fields the driver gives no value for are 0, not
    // what another process may have left there.
    region_->slots[serial % ringSlotCount] = packet;
    if (serial + 1 - readCounter >= ringSlotCount) readCounter += 1;
    storeCounters(*region_, serial + 1, readCounter);
    return serial;
}

namespace {

// A packet whose cursor differs from the last one the context saw announces
// the change.
inline void followCursor(ReadingContext& context, const PacketSlot& slot) {
    const int32_t cursor = static_cast<int32_t>(slot.pkCursor);
    if (cursor == context.lastCursor) return;
    context.lastCursor = cursor;
    // A null window would post to this thread's own queue.
    if (context.window)
        PostMessageW(context.window, context.msgBase + WT_CSRCHANGE_OFFSET, slot.pkSerialNumber,
                 static_cast<LPARAM>(context.handle));
}

// The same for a run of adjacent slots, one word read per packet.
void followCursors(ReadingContext& context, const PacketSlot* slots, uint32_t count) {
    const int32_t last = context.lastCursor;
    for (uint32_t i = 0; i < count; ++i)
        if (static_cast<int32_t>(slots[i].pkCursor) != last) {
            for (; i < count; ++i) followCursor(context, slots[i]);
            return;
        }
}

// The layouts that painting programs usually ask for: the fields of a
// typical painting program, and those of the Qt, GTK and other clients we
// know of, and every field. They are copied with their offsets as constants;
// in a 64-bit process those with the handle write it 8 bytes wide.
#define WT_FIXED_LAYOUTS(X) X(0x15FF) X(0x14F1) X(0x14E1) X(0x3FE4) X(0x15E4) X(0x05C0)

const PacketLayout* fixedLayout(uint32_t pktData) {
    switch (pktData & 0x3FFFu) {
#define WT_CASE(bits) \
    case bits: return &PacketLayout::fixed<bits>;
        WT_FIXED_LAYOUTS(WT_CASE)
#undef WT_CASE
    case 0x3FFF: return &PacketLayout::fixed<0x3FFF>;
    default: return nullptr;
    }
}

// Packets out of adjacent slots in the layout's pieces: a fixed layout with
// constant offsets, any other with one instance per piece count, so that the
// pieces of a packet are copied without a loop. The result is 0 when every
// packet has the cursor `cursor`.
template <bool Wide>
uint32_t copyInPieces(const PacketLayout& layout, unsigned char* destination, const PacketSlot* slots, uint32_t count,
                      uint32_t cursor) {
    switch (layout.pieceCount()) {
    case 0: return Wide ? PacketLayout::copyPieces<0, Wide>(layout, destination, slots, count, cursor) : 0;
    case 1: return PacketLayout::copyPieces<1, Wide>(layout, destination, slots, count, cursor);
    case 2: return PacketLayout::copyPieces<2, Wide>(layout, destination, slots, count, cursor);
    case 3: return PacketLayout::copyPieces<3, Wide>(layout, destination, slots, count, cursor);
    case 4: return PacketLayout::copyPieces<4, Wide>(layout, destination, slots, count, cursor);
    case 5: return PacketLayout::copyPieces<5, Wide>(layout, destination, slots, count, cursor);
    case 6: return PacketLayout::copyPieces<6, Wide>(layout, destination, slots, count, cursor);
    case 7: return PacketLayout::copyPieces<7, Wide>(layout, destination, slots, count, cursor);
    case 8: return PacketLayout::copyPieces<8, Wide>(layout, destination, slots, count, cursor);
    default: return 0;
    }
}

uint32_t copyInPieces(const PacketLayout& layout, uint32_t pktData, unsigned char* destination,
                      const PacketSlot* slots, uint32_t count, uint32_t cursor) {
    switch (pktData & 0x3FFFu) {
#define WT_CASE(bits) \
    case bits: return PacketLayout::copyFixed<bits>(destination, slots, count, cursor);
        WT_FIXED_LAYOUTS(WT_CASE)
#undef WT_CASE
#if defined(_WIN64)
    case 0x3FFF: return PacketLayout::copyFixed<0x3FFF>(destination, slots, count, cursor);
#endif
    default: break;
    }
    return layout.wideHandle() ? copyInPieces<true>(layout, destination, slots, count, cursor)
                               : copyInPieces<false>(layout, destination, slots, count, cursor);
}

static_assert(PacketLayout::maxPieces == 8, "copyInPieces has a case for every piece count");

} // namespace

uint32_t LoopArray::copyPackets(ReadingContext& context, void* destination, uint32_t firstSlot, uint32_t count) {
    auto* out = static_cast<unsigned char*>(destination);
    const PacketSlot* const slots = region_->slots;
    // The layout is worked out once for the run, not field by field per
    // packet, and not at all for a fixed one.
    const PacketLayout* fixed = fixedLayout(context.pktData);
    const PacketLayout built(fixed ? 0 : context.pktData);
    const PacketLayout& layout = fixed ? *fixed : built;
    const uint32_t stride = context.packetSize;
    uint32_t s = firstSlot % ringSlotCount;
    // The log switch is set once at attach. While it is off no packet needs
    // its log line, and the packets are copied a stretch of adjacent slots at
    // a time: up to the end of the ring, then from its start.
    if (!logOn && out && stride == layout.size() && stride != 0) {
        // The packets whose pieces would write past the caller's buffer are
        // copied exactly, and so is the ring's last slot if a piece would
        // read past it; a single packet is copied exactly too.
        const uint32_t inPiecesBefore = count > 1 ? count - std::min(count, layout.exactTail()) : 0;
        uint32_t done = 0;
        while (done < count) {
            const uint32_t stretch = std::min(count - done, ringSlotCount - s);
            const PacketSlot* first = slots + s;
            unsigned char* to = out + static_cast<size_t>(done) * stride;
            if (layout.whole()) {
                std::memcpy(to, first, static_cast<size_t>(stretch) * sizeof(PacketSlot));
                followCursors(context, first, stretch);
            } else {
                uint32_t inPieces = done < inPiecesBefore ? std::min(stretch, inPiecesBefore - done) : 0;
                if (layout.overread() && s + inPieces == ringSlotCount) --inPieces;
                const uint32_t differs =
                    inPieces ? copyInPieces(layout, context.pktData, to, first, inPieces,
                                            static_cast<uint32_t>(context.lastCursor))
                             : 0;
                for (uint32_t i = inPieces; i < stretch; ++i) layout.copy(to + static_cast<size_t>(i) * stride, first[i]);
                // While the cursor stays, only the packets copied exactly are left to look at.
                if (differs)
                    followCursors(context, first, stretch);
                else
                    followCursors(context, first + inPieces, stretch - inPieces);
            }
            done += stretch;
            s = 0;
        }
        return count;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const PacketSlot& slot = slots[s];
        copyWTPACKET(layout, out ? out + static_cast<size_t>(i) * stride : nullptr, slot);
        followCursor(context, slot);
        s = s + 1 == ringSlotCount ? 0 : s + 1;
    }
    return count;
}

void LoopArray::soundCountersLocked(uint32_t& readCounter, uint32_t& writeCounter) {
    readCounter = region_->readCounter;
    writeCounter = region_->writeCounter;
    // The next serial is above the last one removed, by at most a full queue
    // and one. A counter that reached 2^32 wraps into this too, once.
    if (writeCounter > readCounter && writeCounter - readCounter - 1 <= ringMaxQueued) return;
    logWarn("packet ring: counters write %u read %u emptied", writeCounter, readCounter);
    readCounter = 0;
    writeCounter = 1;
    storeCounters(*region_, writeCounter, readCounter);
}

int LoopArray::getPacket(ContextRecord* record, uint32_t serial, void* destination) {
    ReadingContext reader{};
    if (record) reader = ReadingContext::of(*record);
    return getPacket(record ? &reader : nullptr, serial, destination);
}

uint32_t LoopArray::getPackets(ContextRecord* record, uint32_t maximum, void* destination, bool remove) {
    ReadingContext reader{};
    if (record) reader = ReadingContext::of(*record);
    return getPackets(record ? &reader : nullptr, maximum, destination, remove);
}

uint32_t LoopArray::getPacketRange(ContextRecord* record, uint32_t first, uint32_t last, void* destination,
                                   int32_t maximum, int32_t* copied, bool remove) {
    ReadingContext reader{};
    if (record) reader = ReadingContext::of(*record);
    return getPacketRange(record ? &reader : nullptr, first, last, destination, maximum, copied, remove);
}

namespace {

// Writes a byte of each page of the caller's buffer that packets will go to,
// with the value it holds, before the ring lock is taken: a bad buffer faults
// here, where this process holds no lock, rather than in the copy under it (a
// program may catch the fault and go on, and the lock would stay taken). The
// packets overwrite those bytes anyway.
void touchForWriting(void* destination, size_t bytes) {
    if (!destination || bytes == 0) return;
    constexpr uintptr_t page = 4096;
    const auto first = reinterpret_cast<uintptr_t>(destination);
    const uintptr_t last = first + bytes - 1;
    for (uintptr_t at = first; at <= last && at >= first; at = (at & ~(page - 1)) + page) {
        auto* byte = reinterpret_cast<volatile unsigned char*>(at);
        *byte = *byte;
    }
}

} // namespace

uint32_t LoopArray::touchPackets(const ReadingContext& reader, void* destination, uint32_t maximum) const {
    // As many as are queued now, at most: a buffer need hold no more than
    // the call copies. Packets that arrive meanwhile wait for the next call.
    const uint32_t writeCounter = *static_cast<volatile uint32_t*>(&region_->writeCounter);
    const uint32_t readCounter = *static_cast<volatile uint32_t*>(&region_->readCounter);
    const uint32_t queued = writeCounter > readCounter ? std::min(writeCounter - readCounter - 1, ringMaxQueued) : 0;
    const uint32_t n = std::min(maximum, queued);
    touchForWriting(destination, static_cast<size_t>(n) * reader.packetSize);
    return n;
}

int LoopArray::getPacket(ReadingContext* context, uint32_t serial, void* destination) {
    if (!region_ || !context) return 0;
    ReadingContext& reader = *context;
    const int32_t before = reader.lastCursor;
    touchForWriting(destination, reader.packetSize);
    {
        FlaggedLockGuard lock(&region_->ringLock, LockRole::reader);
        uint32_t readCounter = 0, writeCounter = 1;
        soundCountersLocked(readCounter, writeCounter);
        if (writeCounter - readCounter - 1 == 0) return 0;
        if (serial <= readCounter || serial >= writeCounter) return 0;
        copyPackets(reader, destination, serial % ringSlotCount, 1);
        region_->readCounter = serial;
    }
    storeLastCursor(reader, before);
    return 1;
}

uint32_t LoopArray::getPackets(ReadingContext* context, uint32_t maximum, void* destination, bool remove) {
    if (!region_) return 0;
    ReadingContext none{};
    ReadingContext& reader = context ? *context : none;
    const int32_t before = reader.lastCursor;
    const uint32_t touched = context && destination ? touchPackets(reader, destination, maximum) : 0;
    uint32_t n = 0;
    {
        FlaggedLockGuard lock(&region_->ringLock, LockRole::reader);
        uint32_t readCounter = 0, writeCounter = 1;
        soundCountersLocked(readCounter, writeCounter);
        const uint32_t queued = writeCounter - readCounter - 1;
        if (queued == 0) return 0;
        if (!destination) return queued;
        if (!context) return 0;
        n = std::min({maximum, queued, touched});
        copyPackets(reader, destination, (readCounter + 1) % ringSlotCount, n);
        if (remove) region_->readCounter = readCounter + n;
    }
    storeLastCursor(reader, before);
    return n;
}

uint32_t LoopArray::getPacketRange(ReadingContext* context, uint32_t first, uint32_t last, void* destination,
                                   int32_t maximum, int32_t* copied, bool remove) {
    if (!region_) return 0;
    ReadingContext none{};
    ReadingContext& reader = context ? *context : none;
    const int32_t before = reader.lastCursor;
    const uint32_t touched =
        context && destination && maximum > 0 ? touchPackets(reader, destination, static_cast<uint32_t>(maximum)) : 0;
    uint32_t total = 0, done = 0;
    {
        FlaggedLockGuard lock(&region_->ringLock, LockRole::reader);
        uint32_t readCounter = 0, writeCounter = 1;
        soundCountersLocked(readCounter, writeCounter);
        const uint32_t queued = writeCounter - readCounter - 1;
        if (queued == 0 || first >= writeCounter || last <= readCounter || first > last || !destination)
            return queued;
        if (!context) return 0;
        const uint32_t lo = std::max(first, readCounter + 1);
        const uint32_t hi = std::min(last, writeCounter - 1);
        total = hi - lo + 1;
        const uint32_t n = maximum <= 0 ? 0 : std::min({static_cast<uint32_t>(maximum), total, touched});
        done = copyPackets(reader, destination, lo % ringSlotCount, n);
        // The copied packets leave the queue with every older one, as with a
        // single serial; newer packets stay, even when the range began later.
        if (remove && n > 0) region_->readCounter = lo + n - 1;
    }
    // The caller's memory is written only once the lock is free.
    if (copied) *copied = static_cast<int32_t>(done);
    storeLastCursor(reader, before);
    return total;
}

void LoopArray::clear() {
    if (!region_) return;
    LockGuard lock(&region_->ringLock);
    storeCounters(*region_, 1, 0);
}

bool LoopArray::counters(uint32_t& readCounter, uint32_t& writeCounter) {
    if (!region_) return false;
    LockGuard lock(&region_->ringLock);
    soundCountersLocked(readCounter, writeCounter);
    return true;
}

uint32_t LoopArray::queued() {
    uint32_t readCounter = 0, writeCounter = 1;
    if (!counters(readCounter, writeCounter)) return 0;
    return writeCounter - readCounter - 1;
}
