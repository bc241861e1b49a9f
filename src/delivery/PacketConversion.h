// A stored packet turned into a context's layout and coordinate space.
#pragma once

#include "shared/ContextRecord.h"
#include "shared/PacketSize.h"
#include "shared/PacketSlot.h"

#include <array>
#include <cstdint>
#include <emmintrin.h>

// Maps one axis from the input area into the output extents, linearly also
// outside the input area, saturated to 32 bits.
int32_t mapAxis(int32_t value, int32_t inOrg, int32_t inExt, int32_t outOrg, int32_t outExt);
// Maps the slot's x and y in place for the context.
void mapPosition(const ContextRecord& context, PacketSlot& slot);

// The fields lcPktData asks for in this process's layout, worked out once for
// a run of packets: the runs of adjacent fields of a slot, in layout order,
// the same runs cut into 16-byte pieces for the batch copy (in the order they
// are written, which need not be the layout's), and in a 64-bit
// process the handle, which is wider than the stored one.
class PacketLayout {
public:
    constexpr explicit PacketLayout(uint32_t pktData) {
        // One bit per word of the slot, in slot order: the twelve one-word
        // fields, then the three words of the orientation and the three of
        // the rotation. Runs of set bits are runs of adjacent fields; going by
        // them rather than field by field keeps this cheap, as every read of
        // packets builds one.
        uint32_t words = pktData & 0x0FFFu;
        if (pktData & PK_ORIENTATION) words |= 0x7u << 12;
        if (pktData & PK_ROTATION) words |= 0x7u << 15;
        uint32_t to = 0;
        if (sizeof(HCTX) > 4 && (words & 1u)) {
            // Not a run of the slot: an 8-byte handle is written on its own.
            wideHandle_ = true;
            words &= ~1u;
            to = sizeof(HCTX);
        }
        while (words != 0) {
            const uint32_t first = static_cast<uint32_t>(__builtin_ctz(words));
            const uint32_t count = static_cast<uint32_t>(__builtin_ctz(~(words >> first)));
            words &= ~(((1u << count) - 1) << first);
            const uint32_t from = first * 4, length = count * 4;
            runs_[runCount_++] = Run{static_cast<uint8_t>(from), static_cast<uint8_t>(to), static_cast<uint8_t>(length)};
            for (uint32_t w = 0; w < count; ++w) wordSources_[wordCount_++] = static_cast<uint8_t>(from + 4 * w);
            to += length;
        }
        // The record as a 64-bit program's compiler lays it out, padding zeroed.
        if (wideHandle_) padding_ = static_cast<uint8_t>((to + sizeof(HCTX) - 1) / sizeof(HCTX) * sizeof(HCTX) - to);
        size_ = to + padding_;
        const uint32_t split = containedSplit();
        contained_ = split <= runCount_;
        if (contained_) {
            for (uint32_t r = runCount_; r-- > split;) addPieces(runs_[r], false);
            for (uint32_t r = 0; r < split; ++r) addPieces(runs_[r], true);
        } else {
            for (uint32_t r = 0; r < runCount_; ++r) addPieces(runs_[r], true);
        }
        for (uint32_t k = 0; k < pieceCount_; ++k) {
            const uint32_t written = pieces_[k].to + 16u, read = pieces_[k].from + 16u;
            if (written > size_ + overrun_) overrun_ = written - size_;
            if (read > sizeof(PacketSlot) + overread_) overread_ = read - static_cast<uint32_t>(sizeof(PacketSlot));
        }
        exactTail_ = size_ ? (overrun_ + size_ - 1) / size_ : 0;
        if (overrun_ == 0 && pieceCount_ > 0)
            onePacketCase_ = static_cast<uint8_t>(pieceCount_ * 2 + (wideHandle_ ? 1 : 0));
    }
    // Bytes of one packet: its fields, and in a 64-bit process with a handle
    // the zeros that pad the record to a multiple of 8.
    constexpr uint32_t size() const { return size_; }
    // Every field with a 32-bit handle: a packet is the slot as it is stored.
    constexpr bool whole() const { return !wideHandle_ && size_ == sizeof(PacketSlot); }
    // A 64-bit handle, and in a batch the padding: the pieces leave both to
    // the copy, which writes them for each packet after its pieces.
    constexpr bool wideHandle() const { return wideHandle_; }
    // Writes exactly one packet.
    void copy(unsigned char* destination, const PacketSlot& slot) const { copyRuns(destination, &slot, 1); }
    // Writes exactly `count` packets out of adjacent slots, one run of
    // fields at a time for all of them: each run with moves of its own size,
    // in a loop that keeps its pointers in registers, and nothing written
    // past a packet or read past a slot.
    void copyRuns(unsigned char* destination, const PacketSlot* slots, uint32_t count) const;

    // The batch copy writes each packet in 16-byte pieces, in their order. A
    // run shorter than a piece writes past its end (the pieces after it, or
    // the packets after it, overwrite that) and may read past the end of the
    // slot; in a contained layout some of them end where their run ends and
    // write before it instead, over runs whose pieces come later.
    struct Piece {
        uint8_t from, to;
    };
    static constexpr uint32_t maxPieces = 8;
    // A single packet goes word by word: the offset in the slot of the word
    // that each 4 bytes of the packet come from, after a wide handle. No word
    // is read outside the slot or written outside the packet.
    static constexpr uint32_t maxWords = sizeof(PacketSlot) / 4;
    constexpr uint32_t wordCount() const { return wordCount_; }
    const uint8_t* wordSources() const { return wordSources_; }
    constexpr uint32_t pieceCount() const { return pieceCount_; }
    const Piece* pieces() const { return pieces_; }
    // No piece writes outside its packet: the pieces of several packets may
    // then be written in any packet order, as long as each packet gets them
    // in their order.
    constexpr bool contained() const { return contained_; }
    // Bytes written past the end of a packet, and read past the end of its slot.
    constexpr uint32_t overrun() const { return overrun_; }
    constexpr uint32_t overread() const { return overread_; }
    // The packets at the end of a batch that the overrun would carry past
    // it: they are copied exactly.
    constexpr uint32_t exactTail() const { return exactTail_; }
    // How a single packet goes in pieces: twice their count, plus one with a
    // wide handle; 0 when they would write past the packet.
    constexpr uint32_t onePacketCase() const { return onePacketCase_; }

    // Copies `count` packets out of adjacent slots, `stride` bytes apart, in
    // K pieces each, and with Wide the 8-byte handle and the padding. The
    // caller leaves room for the overrun after the last packet and for the
    // overread after the last slot. The result is 0 when every packet has the
    // cursor `cursor`.
    template <uint32_t K, bool Wide>
    static uint32_t copyPieces(const PacketLayout& layout, unsigned char* __restrict destination,
                               const PacketSlot* __restrict slots, uint32_t count, uint32_t cursor) {
        std::array<uint32_t, K> from{}, to{};
        for (uint32_t k = 0; k < K; ++k) {
            from[k] = layout.pieces_[k].from;
            to[k] = layout.pieces_[k].to;
        }
        const uint32_t stride = layout.size_, paddingAt = layout.paddingAt();
        const auto* source = reinterpret_cast<const unsigned char*>(slots);
        uint32_t differs = 0;
        for (uint32_t i = 0; i < count; ++i) {
#pragma GCC unroll 8
            for (uint32_t k = 0; k < K; ++k) copy16(destination + to[k], source + from[k]);
            if constexpr (Wide) storeHandleAndPadding(destination, source, paddingAt);
            differs |= slots[i].pkCursor ^ cursor;
            destination += stride;
            source += sizeof(PacketSlot);
        }
        return differs;
    }

    // The same for a contained layout, a few packets at a time and one piece
    // at a time for all of them: an offset is then loaded once for the group
    // rather than once per packet, which matters on 32-bit x86, where the
    // offsets of the pieces do not fit in its registers.
    template <uint32_t K, bool Wide>
    static uint32_t copyGrouped(const PacketLayout& layout, unsigned char* __restrict destination,
                                const PacketSlot* __restrict slots, uint32_t count, uint32_t cursor) {
        constexpr uint32_t group = 4;
        const uint32_t stride = layout.size_, paddingAt = layout.paddingAt();
        const auto* source = reinterpret_cast<const unsigned char*>(slots);
        uint32_t differs = 0, i = 0;
        for (; i + group <= count; i += group) {
#pragma GCC unroll 8
            for (uint32_t k = 0; k < K; ++k) {
                const unsigned char* from = source + layout.pieces_[k].from;
                unsigned char* to = destination + layout.pieces_[k].to;
                // Left alone, the compiler makes an offset of every piece and
                // packet, and keeps them in memory.
                asm("" : "+r"(to));
#pragma GCC unroll 8
                for (uint32_t m = 0; m < group; ++m) copy16(to + m * stride, from + m * sizeof(PacketSlot));
            }
#pragma GCC unroll 8
            for (uint32_t m = 0; m < group; ++m) {
                if constexpr (Wide) storeHandleAndPadding(destination + m * stride, source + m * sizeof(PacketSlot), paddingAt);
                differs |= slots[i + m].pkCursor ^ cursor;
            }
            destination += group * stride;
            source += group * sizeof(PacketSlot);
        }
        if (i < count) differs |= copyPieces<K, Wide>(layout, destination, slots + i, count - i, cursor);
        return differs;
    }

    // One packet in K pieces, with Wide its handle and padding after them,
    // for a layout whose pieces write nothing past the packet; the caller
    // makes sure they read nothing past the ring.
    template <uint32_t K, bool Wide>
    static void copyOneInPieces(const PacketLayout& layout, unsigned char* destination, const PacketSlot& slot) {
        const auto* source = reinterpret_cast<const unsigned char*>(&slot);
#pragma GCC unroll 8
        for (uint32_t k = 0; k < K; ++k)
            copy16(destination + layout.pieces_[k].to, source + layout.pieces_[k].from);
        if constexpr (Wide) storeHandleAndPadding(destination, source, layout.paddingAt());
    }

    // The same for one layout known when compiling: the offsets are
    // constants, which on 32-bit x86, short of registers, halves the cost of
    // a packet.
    template <uint32_t PktData>
    static uint32_t copyFixed(unsigned char* __restrict destination, const PacketSlot* __restrict slots, uint32_t count,
                              uint32_t cursor) {
        const auto* source = reinterpret_cast<const unsigned char*>(slots);
        uint32_t differs = 0;
        for (uint32_t i = 0; i < count; ++i) {
#pragma GCC unroll 8
            for (uint32_t k = 0; k < fixed<PktData>.pieceCount_; ++k)
                copy16(destination + fixed<PktData>.pieces_[k].to, source + fixed<PktData>.pieces_[k].from);
            if constexpr (fixed<PktData>.wideHandle_)
                storeHandleAndPadding(destination, source, fixed<PktData>.paddingAt());
            differs |= slots[i].pkCursor ^ cursor;
            destination += fixed<PktData>.size_;
            source += sizeof(PacketSlot);
        }
        return differs;
    }
    // The layout of such a program, worked out when compiling.
    template <uint32_t PktData>
    static constexpr PacketLayout fixed{PktData};

private:
    // The stored 32-bit handle, zero-extended to a 64-bit process's HCTX.
    static void storeHandle(unsigned char* to, const unsigned char* slot) {
        uint64_t handle = 0;
        __builtin_memcpy(&handle, slot, 4);
        __builtin_memcpy(to, &handle, sizeof handle);
    }
    // After the pieces, which may have run into the padding: its 4 bytes
    // zeroed, or with no padding the handle's upper half, which the handle
    // then writes whole. One store either way, no branch per packet.
    constexpr uint32_t paddingAt() const { return padding_ ? size_ - 4 : 4; }
    static void storeHandleAndPadding(unsigned char* to, const unsigned char* slot, uint32_t paddingAt) {
        const uint32_t zero = 0;
        __builtin_memcpy(to + paddingAt, &zero, sizeof zero);
        storeHandle(to, slot);
    }
    static void copy16(unsigned char* to, const unsigned char* from) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
    struct Run {
        uint8_t from, to, length;
    };
    // A contained layout cuts its runs at one of them: the runs before it
    // take pieces that start where they start and may reach into the runs
    // after them, which are written later; the runs from it on take pieces
    // that end where they end and may reach into the runs before them, and
    // are written first, the last run first. It is contained when no piece
    // before the cut reaches past it (with no run after it, past the padding,
    // which is written after the pieces), and none after it reaches before
    // the packet or its slot: the index of such a cut, or past the runs when there is none.
    constexpr uint32_t containedSplit() const {
        for (uint32_t split = runCount_ + 1; split-- > 0;) {
            const uint32_t cut = split < runCount_ ? runs_[split].to : size_;
            bool fits = true;
            for (uint32_t r = 0; r < runCount_; ++r) {
                const Run& run = runs_[r];
                if (run.length >= 16) continue;
                if (r < split ? run.to + 16u > cut : run.to + run.length < 16u || run.from + run.length < 16u)
                    fits = false;
            }
            if (fits) return split;
        }
        return runCount_ + 1;
    }
    // Whole pieces, the last one ending where the run ends; a run shorter
    // than a piece takes one that starts where it starts and reaches past it,
    // or with `forward` false one that ends where it ends.
    constexpr void addPieces(const Run& run, bool forward) {
        for (uint32_t at = 0; at + 16 < run.length; at += 16) addPiece(run.from + at, run.to + at);
        if (run.length >= 16 || !forward)
            addPiece(run.from + run.length - 16, run.to + run.length - 16);
        else
            addPiece(run.from, run.to);
    }
    constexpr void addPiece(uint32_t from, uint32_t to) {
        pieces_[pieceCount_++] = Piece{static_cast<uint8_t>(from), static_cast<uint8_t>(to)};
    }
    uint32_t size_ = 0;
    uint32_t runCount_ = 0;
    uint32_t pieceCount_ = 0;
    uint32_t overrun_ = 0;
    uint32_t overread_ = 0;
    uint32_t exactTail_ = 0;
    bool wideHandle_ = false;
    bool contained_ = false;
    uint8_t padding_ = 0;
    uint8_t wordCount_ = 0;
    uint8_t onePacketCase_ = 0;
    uint8_t wordSources_[maxWords] = {};
    Run runs_[7] = {};
    Piece pieces_[maxPieces] = {};
};

// Writes the fields lcPktData asks for in this process's layout (nothing when
// destination is null) and returns the address just past them, and past the
// padding of a 64-bit record.
unsigned char* copyWTPACKET(uint32_t pktData, unsigned char* destination, const PacketSlot& slot);
unsigned char* copyWTPACKET(const PacketLayout& layout, unsigned char* destination, const PacketSlot& slot);
