#include "delivery/PacketReader.h"

#include "contexts/CtxManager.h"
#include "contexts/OwnContexts.h"
#include "delivery/PacketConversion.h"
#include "delivery/PacketLayoutCache.h"
#include "delivery/PaintingPacketCopy.h"
#include "delivery/RelativePackets.h"
#include "diag/LogCalls.h"
#include "frame/SeqCount.h"
#include "frame/Wintab.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

using WT::readOnce;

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
    // Changes are kept only for a layout this process gave.
    reader.relative = 0;
    reader.generation = 0;
    return reader;
}

namespace {

// The reading context's cursor goes back to its record only if the record
// still holds the handle and nobody moved the cursor on meanwhile. The table
// lock cannot be taken under the ring lock, so this runs after it.
__attribute__((noinline)) void storeChangedCursor(const ReadingContext& reader, int32_t before) {
    ctxManager.changeContext(reader.handle, [&](ContextRecord& record) {
        if (record.lastCursor == before) record.lastCursor = reader.lastCursor;
    });
}

inline void storeLastCursor(const ReadingContext& reader, int32_t before) {
    if (reader.lastCursor != before) storeChangedCursor(reader, before);
}

// A packet whose cursor differs from the last one the context saw announces
// the change. Nothing is thrown under the ring lock: saying so lets a read
// keep its lock's owner in registers rather than ready for an unwinding.
inline void followCursor(ReadingContext& context, const PacketSlot& slot) noexcept {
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
// in a 64-bit process those with the handle write it 8 bytes wide. The
// typical painting one, read in batches more than any, has a batch copy of
// its own.
#define WT_OTHER_FIXED_LAYOUTS(X) X(0x15F1) X(0x15E1) X(0x3FE4) X(0x15E4) X(0x05C0)
#define WT_FIXED_LAYOUTS(X) X(0x15FF) WT_OTHER_FIXED_LAYOUTS(X)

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
// pieces of a packet are copied without a loop, and those whose pieces stay
// inside their packet a few packets at a time. The result is 0 when every
// packet has the cursor `cursor`.
template <uint32_t K, bool Wide>
uint32_t copyInPieces(const PacketLayout& layout, unsigned char* destination, const PacketSlot* slots, uint32_t count,
                      uint32_t cursor) {
    return layout.contained() ? PacketLayout::copyGrouped<K, Wide>(layout, destination, slots, count, cursor)
                              : PacketLayout::copyPieces<K, Wide>(layout, destination, slots, count, cursor);
}

template <bool Wide>
uint32_t copyInPieces(const PacketLayout& layout, unsigned char* destination, const PacketSlot* slots, uint32_t count,
                      uint32_t cursor) {
    switch (layout.pieceCount()) {
    case 0: return Wide ? PacketLayout::copyPieces<0, Wide>(layout, destination, slots, count, cursor) : 0;
    case 1: return copyInPieces<1, Wide>(layout, destination, slots, count, cursor);
    case 2: return copyInPieces<2, Wide>(layout, destination, slots, count, cursor);
    case 3: return copyInPieces<3, Wide>(layout, destination, slots, count, cursor);
    case 4: return copyInPieces<4, Wide>(layout, destination, slots, count, cursor);
    case 5: return copyInPieces<5, Wide>(layout, destination, slots, count, cursor);
    case 6: return copyInPieces<6, Wide>(layout, destination, slots, count, cursor);
    case 7: return copyInPieces<7, Wide>(layout, destination, slots, count, cursor);
    case 8: return copyInPieces<8, Wide>(layout, destination, slots, count, cursor);
    default: return 0;
    }
}

uint32_t copyInPieces(const PacketLayout& layout, uint32_t pktData, unsigned char* destination,
                      const PacketSlot* slots, uint32_t count, uint32_t cursor) {
    switch (pktData & 0x3FFFu) {
    case 0x15FF: return WT::copyPaintingPackets(destination, slots, count, cursor);
#define WT_CASE(bits) \
    case bits: return PacketLayout::copyFixed<bits>(destination, slots, count, cursor);
        WT_OTHER_FIXED_LAYOUTS(WT_CASE)
#undef WT_CASE
    case 0x3FFF: return PacketLayout::copyFixed<0x3FFF>(destination, slots, count, cursor);
    default: break;
    }
    return layout.wideHandle() ? copyInPieces<true>(layout, destination, slots, count, cursor)
                               : copyInPieces<false>(layout, destination, slots, count, cursor);
}

static_assert(PacketLayout::maxPieces == 8, "copyInPieces has a case for every piece count");

// While the log is off no packet needs its log line, and the packets are
// copied a stretch of adjacent slots at a time: up to the end of the ring,
// then from its start.
void copyStretches(ReadingContext& context, const PacketLayout& layout, unsigned char* out, const PacketSlot* slots,
                   uint32_t s, uint32_t count) {
    const uint32_t stride = context.packetSize;
    // The packets whose pieces would write past the caller's buffer are
    // copied exactly, and so is the ring's last slot if a piece would read
    // past it; a single packet is copied exactly too.
    const uint32_t inStretchesBefore = count > 1 ? count - std::min(count, layout.exactTail()) : 0;
    uint32_t done = 0;
    while (done < count) {
        const uint32_t stretch = std::min(count - done, ringSlotCount - s);
        const PacketSlot* first = slots + s;
        unsigned char* to = out + static_cast<size_t>(done) * stride;
        // Every layout in pieces, the whole record too: the copy notes a
        // cursor change as it goes, where a memcpy would need a second pass
        // over the slots to look for one.
        uint32_t inStretch = done < inStretchesBefore ? std::min(stretch, inStretchesBefore - done) : 0;
        if (layout.overread() && s + inStretch == ringSlotCount) --inStretch;
        const uint32_t differs =
            inStretch ? copyInPieces(layout, context.pktData, to, first, inStretch,
                                     static_cast<uint32_t>(context.lastCursor))
                      : 0;
        const uint32_t exact = stretch - inStretch;
        if (exact) layout.copyRuns(to + static_cast<size_t>(inStretch) * stride, first + inStretch, exact);
        // While the cursor stays, only the packets copied exactly are left to look at.
        if (differs)
            followCursors(context, first, stretch);
        else if (exact)
            followCursors(context, first + inStretch, exact);
        done += stretch;
        s = 0;
    }
}

uint32_t copyPacketsIn(ReadingContext& context, const PacketLayout& layout, void* destination,
                       const PacketSlot* slots, uint32_t first, uint32_t count) {
    auto* out = static_cast<unsigned char*>(destination);
    const uint32_t stride = context.packetSize;
    uint32_t s = first % ringSlotCount;
    // The log switch is set once at attach.
    if (!logOn && out && stride == layout.size() && stride != 0) {
        copyStretches(context, layout, out, slots, s, count);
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

// Copies `count` packets from the slot of serial `first` on, under the ring
// lock, following the cursor; the number copied. The layout is worked out
// once, not field by field per packet; a fixed one goes without the spare
// layout, which the compiler zeroes with a string store, a fixed cost that
// every batch would pay.
uint32_t copyPackets(ReadingContext& context, void* destination, const PacketSlot* slots, uint32_t first,
                     uint32_t count) {
    if (const PacketLayout* fixed = fixedLayout(context.pktData))
        return copyPacketsIn(context, *fixed, destination, slots, first, count);
    std::optional<PacketLayout> spare;
    return copyPacketsIn(context, packetLayoutFor(context.pktData, spare), destination, slots, first, count);
}

// One packet of a layout known when compiling, straight into the caller's
// buffer with moves of constant sizes: the pieces, those that would reach
// past the packet cut to its end, then a wide handle and the padding. (Going
// through a scratch record instead stalls every load of it on the stores.)
// After the pieces of a 64-bit record with the handle: the handle 8 bytes
// wide, its upper half zero, and the padding zero (the pieces may have run
// into it).
inline void writeWideHandle(unsigned char* destination, const unsigned char* source, uint32_t size, uint32_t pktData) {
    const uint32_t zero = 0;
    if (size != packetSizeOf(pktData) + 4) std::memcpy(destination + size - 4, &zero, 4);
    uint64_t handle = 0;
    std::memcpy(&handle, source, 4);
    std::memcpy(destination, &handle, sizeof handle);
}

template <uint32_t PktData, uint32_t K>
inline void copyOnePiece(unsigned char* destination, const unsigned char* source) {
    constexpr const PacketLayout& layout = PacketLayout::fixed<PktData>;
    // Read from a constant object with a constant index: the offsets and
    // the size fold into the moves.
    const PacketLayout::Piece piece = layout.pieces()[K];
    if (piece.to + 16u <= layout.size())
        std::memcpy(destination + piece.to, source + piece.from, 16);
    else
        std::memcpy(destination + piece.to, source + piece.from, layout.size() - piece.to);
}

template <uint32_t PktData, uint32_t... K>
inline void copyOnePieces(unsigned char* destination, const unsigned char* source,
                          std::integer_sequence<uint32_t, K...>) {
    (copyOnePiece<PktData, K>(destination, source), ...);
}

template <uint32_t PktData>
void copyOneFixed(unsigned char* destination, const PacketSlot& slot) {
    constexpr const PacketLayout& layout = PacketLayout::fixed<PktData>;
    const auto* source = reinterpret_cast<const unsigned char*>(&slot);
    if constexpr (layout.whole()) {
        std::memcpy(destination, source, sizeof(PacketSlot));
    } else {
        copyOnePieces<PktData>(destination, source, std::make_integer_sequence<uint32_t, layout.pieceCount()>{});
        if constexpr (layout.wideHandle()) writeWideHandle(destination, source, layout.size(), PktData);
    }
}

// One word of a packet of any other layout, from the slot word it comes from.
template <uint32_t K>
inline void copyWord(unsigned char* destination, const unsigned char* source, const uint8_t* sources) {
    std::memcpy(destination + 4 * K, source + sources[K], 4);
}

#define WT_WORDS_DOWN(X) \
    X(17) X(16) X(15) X(14) X(13) X(12) X(11) X(10) X(9) X(8) X(7) X(6) X(5) X(4) X(3) X(2) X(1) X(0)

// One packet of a layout whose pieces stay inside it, in as many moves as
// it has pieces; false for a layout that cannot go so.
__attribute__((always_inline)) inline bool copyOneInPieces(const PacketLayout& layout, unsigned char* out,
                                                          const PacketSlot& slot) {
    switch (layout.onePacketCase()) {
#define WT_CASE(k) \
    case 2 * k: PacketLayout::copyOneInPieces<k, false>(layout, out, slot); return true; \
    case 2 * k + 1: PacketLayout::copyOneInPieces<k, true>(layout, out, slot); return true;
        WT_CASE(1) WT_CASE(2) WT_CASE(3) WT_CASE(4) WT_CASE(5) WT_CASE(6) WT_CASE(7) WT_CASE(8)
#undef WT_CASE
    default: return false;
    }
}

static_assert(PacketLayout::maxPieces == 8, "copyOneInPieces has a case for every piece count");

// The packet of `serial`, in slot `s`, of any other layout, or of a fixed one
// whose own copy does not fit the slot, under the ring lock, following the
// cursor: in the layout's pieces, which take half the moves of its words,
// when they stay inside the packet and the ring; otherwise word by word,
// without a loop, each from its slot word, then a wide handle and the
// padding, which reads nothing outside the slot. The log is off and there is
// a buffer: copyOnePacket sent the rest to the general copy. Calls only in
// tail place: the copy then needs no frame.
__attribute__((always_inline)) inline void copyOneIn(const PacketLayout* layout, ReadingContext& context,
                                                     void* destination, const PacketSlot* slots, uint32_t serial,
                                                     uint32_t s) {
    auto* out = static_cast<unsigned char*>(destination);
    if (!layout || layout->size() != context.packetSize) {
        copyPackets(context, destination, slots, serial, 1);
        return;
    }
    const PacketSlot& slot = slots[s];
    if ((layout->overread() == 0 || s + 1 != ringSlotCount) && copyOneInPieces(*layout, out, slot)) {
        followCursor(context, slot);
        return;
    }
    const auto* source = reinterpret_cast<const unsigned char*>(&slot);
    unsigned char* words = out + (layout->wideHandle() ? sizeof(uint64_t) : 0);
    const uint8_t* sources = layout->wordSources();
    switch (layout->wordCount()) {
#define WT_CASE(k) \
    case k + 1: copyWord<k>(words, source, sources); [[fallthrough]];
        WT_WORDS_DOWN(WT_CASE)
#undef WT_CASE
    default: break;
    }
    if (layout->wideHandle()) writeWideHandle(out, source, layout->size(), context.pktData);
    followCursor(context, slot);
}

// With the log on or no buffer: the general copy, which logs each packet.
// Out of line, and like everything under the ring lock it throws nothing.
__attribute__((noinline)) void copyOneGenerally(ReadingContext& context, void* destination, const PacketSlot* slots,
                                                uint32_t serial) noexcept {
    copyPackets(context, destination, slots, serial, 1);
}

// A layout other than the one cached first, looked up in the whole cache;
// under the ring lock, so it throws nothing either.
__attribute__((noinline)) void copyOneLookedUp(ReadingContext& context, void* destination, const PacketSlot* slots,
                                               uint32_t serial, uint32_t s) noexcept {
    copyOneIn(cachedPacketLayout(context.pktData), context, destination, slots, serial, s);
}

// Inline: the call costs a layout without a fixed copy 4 % of a one-packet
// read in either width, and the fixed layouts nothing measurable.
__attribute__((always_inline)) inline void copyOneOther(ReadingContext& context, void* destination,
                                                        const PacketSlot* slots, uint32_t serial, uint32_t s) noexcept {
    if (const PacketLayout* layout = firstCachedPacketLayout(context.pktData))
        copyOneIn(layout, context, destination, slots, serial, s);
    else
        copyOneLookedUp(context, destination, slots, serial, s);
}

static_assert(PacketLayout::maxWords == 18, "copyOneIn has a case for every word count");

// A fixed layout's packet in the slot `s`; false when it needs the general path.
template <uint32_t PktData>
inline bool copyOneOfFixed(const ReadingContext& context, unsigned char* out, const PacketSlot* slots, uint32_t s) {
    constexpr const PacketLayout& layout = PacketLayout::fixed<PktData>;
    if (layout.size() != context.packetSize || (layout.overread() && s + 1 == ringSlotCount)) return false;
    copyOneFixed<PktData>(out, slots[s]);
    return true;
}

// One packet, under the ring lock, following the cursor. Inline, with the
// copy of any layout: a call with its frame costs more than the copy.
__attribute__((always_inline)) inline void copyOnePacket(ReadingContext& context, void* destination,
                                                         const PacketSlot* slots, uint32_t serial) {
    const uint32_t s = serial % ringSlotCount;
    auto* out = static_cast<unsigned char*>(destination);
    if (logOn || !out) {
        copyOneGenerally(context, destination, slots, serial);
        return;
    }
    bool copied = false;
    switch (context.pktData & 0x3FFFu) {
#define WT_CASE(bits) \
    case bits: copied = copyOneOfFixed<bits>(context, out, slots, s); break;
        WT_FIXED_LAYOUTS(WT_CASE)
        WT_CASE(0x3FFF)
#undef WT_CASE
    default: break;
    }
    if (copied)
        followCursor(context, slots[s]);
    else
        copyOneOther(context, destination, slots, serial, s);
}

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

// The same for one packet, which is smaller than a page: its first byte, and
// its last when that is on the next page. No loop: the one-packet read is
// the commonest, and the loop costs it about 5 %.
inline void touchOnePacket(void* destination, uint32_t bytes) {
    auto* first = static_cast<volatile unsigned char*>(destination);
    volatile unsigned char* last = first + (bytes ? bytes - 1 : 0);
    *first = *first;
    if ((reinterpret_cast<uintptr_t>(first) ^ reinterpret_cast<uintptr_t>(last)) >= 4096) *last = *last;
}

// Makes sure the pages that up to `maximum` packets go to can be written;
// the number of packets that may be copied: as many as are queued now, at
// most, since a buffer need hold no more than the call copies. Packets that
// arrive meanwhile wait for the next call.
uint32_t touchPackets(const LoopArray& ring, const ReadingContext& reader, void* destination, uint32_t maximum) {
    const uint32_t n = std::min(maximum, ring.queuedAtAGlance());
    touchForWriting(destination, static_cast<size_t>(n) * reader.packetSize);
    return n;
}

WT::RelativeReader relativeOf(const ReadingContext& reader) {
    return {reader.handle, reader.generation, reader.pktData, reader.relative, reader.packetSize};
}

// The relative fields of packets just copied, under the ring lock. Out of
// line: absolute reads, the commonest, only test the word.
__attribute__((noinline)) void makePacketsRelative(const ReadingContext& reader, void* destination,
                                                   const RingSlots& ringSlots, uint32_t first, uint32_t count,
                                                   ReadMode mode) noexcept {
    relativeBases.convert(relativeOf(reader), static_cast<unsigned char*>(destination), ringSlots, first, count,
                          mode == ReadMode::get);
}

// The packet a one-packet read takes: the oldest queued, or the one of a
// serial, which leaves the queue with every older one.
struct OnePacket {
    ReadMode mode;
    std::optional<uint32_t> serial;  // none: the oldest
};

// The packet a one-packet read takes, under the ring lock; 1 when there was one.
__attribute__((always_inline)) inline uint32_t takeOne(RingSlots& ringSlots, ReadingContext& reader,
                                                       void* destination, OnePacket which) {
    if (ringSlots.queued() == 0) return 0;
    const uint32_t serial = which.serial.value_or(ringSlots.readCounter() + 1);
    // Only a serial needs the test: with sound counters and a packet queued,
    // the oldest lies between them.
    if (which.serial && (serial <= ringSlots.readCounter() || serial >= ringSlots.writeCounter())) return 0;
    copyOnePacket(reader, destination, ringSlots.slots(), serial);
    if (reader.relative) makePacketsRelative(reader, destination, ringSlots, serial, 1, which.mode);
    if (which.mode == ReadMode::get) ringSlots.removeThrough(serial);
    return 1;
}

uint32_t readOnePacket(LoopArray& ring, ReadingContext& reader, void* destination, OnePacket which) {
    const int32_t before = reader.lastCursor;
    touchForWriting(destination, reader.packetSize);
    const uint32_t n =
        ring.readSlots([&](RingSlots& ringSlots) { return takeOne(ringSlots, reader, destination, which); });
    storeLastCursor(reader, before);
    return n;
}

} // namespace

int getPacket(LoopArray& ring, ReadingContext* context, uint32_t serial, void* destination) {
    if (!ring.mapped() || !context) return 0;
    return static_cast<int>(readOnePacket(ring, *context, destination, {ReadMode::get, serial}));
}

// An empty queue at a glance copies nothing, as a look under the lock would,
// without the lock.
uint32_t getOldestPacket(LoopArray& ring, ReadingContext& reader, void* destination, ReadMode mode) {
    if (!ring.mapped() || ring.queuedAtAGlance() == 0) return 0;
    return readOnePacket(ring, reader, destination, {mode, std::nullopt});
}

namespace {

// Only the caller's own record and the table's order are read before the
// lock; the rest is as the general way (readOnePacket) has it. Inlined into
// each way in, so that what it takes is constant there.
__attribute__((always_inline)) inline int readOneQuickly(LoopArray& ring, uint32_t handle, void* destination,
                                                         OnePacket which) {
    RingRegion* const region = ring.region();
    WT::OwnReader own;
    if (!region || !destination || !ownContexts.reader(handle, own) || !own.window || own.relative)
        return generalWay;
    ContextGlance record;
    if (!ctxManager.glance(handle, record, true) || record.overlapOrder != 0) return generalWay;
    if (!which.serial && ring.queuedAtAGlance() == 0) return 0;
    ReadingContext reader = ReadingContext::of(handle, own, record.lastCursor);
    touchOnePacket(destination, reader.packetSize);
    uint32_t n = 0;
    {
        QuickRingLock lock(*region, ring.ringGate());
        if (!lock.held()) return generalWay;
        RingSlots ringSlots(*region, lock.counters().read, lock.counters().write);
        n = takeOne(ringSlots, reader, destination, which);
    }
    storeLastCursor(reader, record.lastCursor);
    return static_cast<int>(n);
}

} // namespace

// In 64-bit, built without packing the reader's fields into vector
// registers, which the read then takes apart again: 3-5 % of a one-packet
// WTPacketsGet. Neither WTPacket nor the 32-bit build gains from it.
#ifdef _WIN64
#define WT_FIELD_BY_FIELD __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define WT_FIELD_BY_FIELD
#endif

WT_FIELD_BY_FIELD int getOldestQuickly(LoopArray& ring, uint32_t handle, void* destination) {
    return readOneQuickly(ring, handle, destination, {ReadMode::get, std::nullopt});
}

WT_FIELD_BY_FIELD int peekOldestQuickly(LoopArray& ring, uint32_t handle, void* destination) {
    return readOneQuickly(ring, handle, destination, {ReadMode::peek, std::nullopt});
}

int getSerialQuickly(LoopArray& ring, uint32_t handle, void* destination, uint32_t serial) {
    return readOneQuickly(ring, handle, destination, {ReadMode::get, serial});
}

uint32_t getAnyPackets(LoopArray& ring, ReadingContext* context, uint32_t maximum, void* destination, ReadMode mode) {
    if (!ring.mapped()) return 0;
    ReadingContext none{};
    ReadingContext& reader = context ? *context : none;
    const int32_t before = reader.lastCursor;
    // No layout to copy in: whatever is queued, nothing is handed out.
    if (!context && destination) return 0;
    const uint32_t touched = destination ? touchPackets(ring, reader, destination, maximum) : 0;
    const uint32_t n = ring.readSlots([&](RingSlots& ringSlots) -> uint32_t {
        const uint32_t queued = ringSlots.queued();
        if (queued == 0) return 0;
        if (!destination) return queued;
        const uint32_t count = std::min({maximum, queued, touched});
        if (count == 1)
            copyOnePacket(reader, destination, ringSlots.slots(), ringSlots.readCounter() + 1);
        else
            copyPackets(reader, destination, ringSlots.slots(), ringSlots.readCounter() + 1, count);
        if (reader.relative)
            makePacketsRelative(reader, destination, ringSlots, ringSlots.readCounter() + 1, count, mode);
        if (mode == ReadMode::get) ringSlots.removeThrough(ringSlots.readCounter() + count);
        return count;
    });
    storeLastCursor(reader, before);
    return n;
}

// The result is the number of the range's packets that are queued, not the
// number copied: that goes to `copied`, and only when the range holds any. A
// range off the queue, a null destination or an empty queue give the number
// of packets queued and leave `copied` as it was; so does a null context,
// which gives 0 for a range it would have copied.
uint32_t getPacketRange(LoopArray& ring, ReadingContext* context, uint32_t first, uint32_t last, void* destination,
                        int32_t maximum, int32_t* copied, ReadMode mode) {
    if (!ring.mapped()) return 0;
    ReadingContext none{};
    ReadingContext& reader = context ? *context : none;
    const int32_t before = reader.lastCursor;
    const uint32_t touched = context && destination && maximum > 0
                                 ? touchPackets(ring, reader, destination, static_cast<uint32_t>(maximum))
                                 : 0;
    bool inRange = false;
    uint32_t done = 0;
    const uint32_t total = ring.readSlots([&](RingSlots& ringSlots) -> uint32_t {
        const uint32_t queued = ringSlots.queued();
        if (queued == 0 || first >= ringSlots.writeCounter() || last <= ringSlots.readCounter() || first > last ||
            !destination)
            return queued;
        if (!context) return 0;
        inRange = true;
        const uint32_t lo = std::max(first, ringSlots.readCounter() + 1);
        const uint32_t hi = std::min(last, ringSlots.writeCounter() - 1);
        const uint32_t n = maximum <= 0 ? 0 : std::min({static_cast<uint32_t>(maximum), hi - lo + 1, touched});
        done = copyPackets(reader, destination, ringSlots.slots(), lo, n);
        if (reader.relative) makePacketsRelative(reader, destination, ringSlots, lo, n, mode);
        // The copied packets leave the queue with every older one, as with a
        // single serial; newer packets stay, even when the range began later.
        if (mode == ReadMode::get && n > 0) ringSlots.removeThrough(lo + n - 1);
        return hi - lo + 1;
    });
    if (!inRange) return total;
    // The caller's memory is written only once the lock is free.
    if (copied) *copied = static_cast<int32_t>(done);
    storeLastCursor(reader, before);
    return total;
}

void clearPackets(LoopArray& ring, const ReadingContext* context) {
    if (!ring.mapped()) return;
    if (!context || !context->relative) {
        ring.clear();
        return;
    }
    const WT::RelativeReader relative = relativeOf(*context);
    ring.clearAfter([&](const RingSlots& ringSlots) { relativeBases.skipAll(relative, ringSlots); });
}

namespace {

ReadingContext readerOf(ContextRecord* record) {
    ReadingContext reader{};
    if (record) reader = ReadingContext::of(*record);
    return reader;
}

} // namespace

int getPacket(LoopArray& ring, ContextRecord* record, uint32_t serial, void* destination) {
    ReadingContext reader = readerOf(record);
    return getPacket(ring, record ? &reader : nullptr, serial, destination);
}

uint32_t getPackets(LoopArray& ring, ContextRecord* record, uint32_t maximum, void* destination, ReadMode mode) {
    ReadingContext reader = readerOf(record);
    return getPackets(ring, record ? &reader : nullptr, maximum, destination, mode);
}

uint32_t getPacketRange(LoopArray& ring, ContextRecord* record, uint32_t first, uint32_t last, void* destination,
                        int32_t maximum, int32_t* copied, ReadMode mode) {
    ReadingContext reader = readerOf(record);
    return getPacketRange(ring, record ? &reader : nullptr, first, last, destination, maximum, copied, mode);
}
