#include "delivery/PacketConversion.h"

#include "diag/LogCalls.h"
#include "frame/Wintab.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

static_assert(sizeof(HCTX) == sizeof(void*) && PK_CONTEXT == 1, "the record size the reads use");

namespace {

// Far enough beyond 32 bits that adding or taking away 32-bit values keeps a
// value beyond them, and near enough that doing so never leaves 64 bits.
constexpr int64_t farLimit = int64_t(1) << 62;

int64_t bounded(int64_t value) { return std::clamp(value, -farLimit, farLimit); }

int32_t saturated(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// n x out / in, truncated toward zero. n reaches 2^33 and out 2^31, so the
// product may not fit 64 bits: the whole quotient and the remainder are
// scaled apart (both carry the sign of n, so the truncation is the same).
int64_t scaled(int64_t n, int64_t out, int64_t in) {
    const int64_t whole = n / in, rest = n % in;
    int64_t product = 0;
    if (__builtin_mul_overflow(whole, out, &product)) return n < 0 ? -farLimit : farLimit;
    return bounded(bounded(product) + rest * out / in);
}

// The linear mapping of one axis, positions outside the input area included.
int64_t mapAxisWide(int32_t value, int32_t inOrg, int32_t inExt, int32_t outOrg, int32_t outExt) {
    if (inExt == 0) return value;
    const int64_t in = std::llabs(static_cast<int64_t>(inExt));
    const int64_t out = std::llabs(static_cast<int64_t>(outExt));
    const int64_t d = static_cast<int64_t>(value) - inOrg;
    const bool sameSign = (inExt > 0 && outExt > 0) || (inExt < 0 && outExt < 0);
    return bounded(scaled(sameSign ? d : in - d, out, in) + outOrg);
}

} // namespace

int32_t mapAxis(int32_t value, int32_t inOrg, int32_t inExt, int32_t outOrg, int32_t outExt) {
    return saturated(mapAxisWide(value, inOrg, inExt, outOrg, outExt));
}

void mapPosition(const ContextRecord& context, PacketSlot& slot) {
    const LOGCONTEXTW& lc = context.logContext;
    const int32_t inExtX = lc.lcInExtX, inExtY = lc.lcInExtY;
    if (inExtX == 0 || inExtY == 0) return;
    const int32_t outExtY = lc.lcOutExtY, outOrgX = lc.lcOutOrgX;
    // Every step in 64 bits, saturated once at the end: a position far off
    // the input area stays far off, on its own side, never wrapped.
    int64_t y = mapAxisWide(slot.pkY, lc.lcInOrgY, inExtY, lc.lcOutOrgY, outExtY);
    int64_t x = mapAxisWide(slot.pkX, lc.lcInOrgX, inExtX, outOrgX, lc.lcOutExtX);
    if (outExtY > 0)
        y = outExtY - y;
    else if (outExtY < 0)
        y = std::llabs(y + outExtY);
    if (context.saiVersion11 != 0 && x < 0 && outOrgX < 0) x -= outOrgX;
    slot.pkX = saturated(x);
    slot.pkY = saturated(y);
}

namespace {

void move4(unsigned char* to, const unsigned char* from) {
    uint32_t word;
    __builtin_memcpy(&word, from, 4);
    __builtin_memcpy(to, &word, 4);
}
void move8(unsigned char* to, const unsigned char* from) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)));
}
void move16(unsigned char* to, const unsigned char* from) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

// One run of Bytes bytes: whole 16- and 8-byte moves, the last one ending
// where the run ends, overlapping the one before if need be.
template <uint32_t Bytes>
void moveRun(unsigned char* to, const unsigned char* from) {
    if constexpr (Bytes >= 16) {
        for (uint32_t at = 0; at + 16 <= Bytes; at += 16) move16(to + at, from + at);
        if constexpr (Bytes % 16 != 0) move16(to + Bytes - 16, from + Bytes - 16);
    } else if constexpr (Bytes >= 8) {
        move8(to, from);
        if constexpr (Bytes > 8) move8(to + Bytes - 8, from + Bytes - 8);
    } else {
        move4(to, from);
    }
}

template <uint32_t Bytes>
void copyRun(unsigned char* to, const unsigned char* from, uint32_t count, uint32_t stride) {
    for (uint32_t i = 0; i < count; ++i, to += stride, from += sizeof(PacketSlot)) moveRun<Bytes>(to, from);
}

using RunCopy = void (*)(unsigned char*, const unsigned char*, uint32_t, uint32_t);

// A loop for each run length, 4 to 72 bytes.
template <size_t... Words>
constexpr std::array<RunCopy, sizeof...(Words)> runCopies(std::index_sequence<Words...>) {
    return {&copyRun<static_cast<uint32_t>(Words + 1) * 4>...};
}
constexpr auto runCopy = runCopies(std::make_index_sequence<sizeof(PacketSlot) / 4>());

} // namespace

void PacketLayout::copyRuns(unsigned char* destination, const PacketSlot* slots, uint32_t count) const {
    // A block at a time, so that its slots stay in the cache from one run to the next.
    constexpr uint32_t block = 32;
    for (uint32_t done = 0; done < count; done += block) {
        const uint32_t n = std::min(block, count - done);
        unsigned char* to = destination + static_cast<size_t>(done) * size_;
        const auto* from = reinterpret_cast<const unsigned char*>(slots + done);
        for (uint32_t r = 0; r < runCount_; ++r) {
            const Run run = runs_[r];
            runCopy[run.length / 4 - 1](to + run.to, from + run.from, n, size_);
        }
        if (!wideHandle_) continue;
        for (uint32_t i = 0; i < n; ++i, to += size_, from += sizeof(PacketSlot)) {
            storeHandle(to, from);
            if (padding_) std::memset(to + size_ - padding_, 0, padding_);
        }
    }
}

unsigned char* copyWTPACKET(const PacketLayout& layout, unsigned char* destination, const PacketSlot& slot) {
    logDebug("copyWTPACKET(ctx=%u, serial=%u, status=%u, changed=%u, cursor=%u, x=%u, y=%u, np=%u, tp=%u, ori=(%d, %d, %d))",
             slot.pkContext, slot.pkSerialNumber, slot.pkStatus, slot.pkChanged, slot.pkCursor,
             static_cast<uint32_t>(slot.pkX), static_cast<uint32_t>(slot.pkY), slot.pkNormalPressure,
             slot.pkTangentPressure, slot.orAltitude, slot.orAzimuth, slot.orTwist);
    // A null destination still advances, so the caller learns the packet size.
    if (!destination) return reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(layout.size()));
    layout.copy(destination, slot);
    return destination + layout.size();
}

unsigned char* copyWTPACKET(uint32_t pktData, unsigned char* destination, const PacketSlot& slot) {
    return copyWTPACKET(PacketLayout(pktData), destination, slot);
}
