// The batch copy of the layout most painting programs ask for (0x15FF: the
// handle to y, the normal pressure and the orientation), the batch read
// most often.
#pragma once

#include "frame/Wintab.h"
#include "shared/PacketSlot.h"

#include <cstdint>
#include <emmintrin.h>

namespace WT {

namespace painting {

inline __m128i load(const unsigned char* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); }
inline void store(unsigned char* to, __m128i words) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), words); }
// Two words of `low`, then two of `high`, as _mm_shuffle_ps picks them.
template <int Selector>
inline __m128i pick(__m128i low, __m128i high) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(low), _mm_castsi128_ps(high), Selector));
}

} // namespace painting

// Writes exactly `count` packets of 0x15FF out of adjacent slots, each with
// four loads and four stores, reading at most 64 bytes of its slot: the
// fields that are apart in the slot are put side by side in registers,
// where the piece copy writes a piece per run and lets the next one
// overwrite what it wrote too much, and loads are what a packet waits on.
// The cursor is checked on a word already loaded. The result is 0 when
// every packet has the cursor `cursor`.
inline uint32_t copyPaintingPackets(unsigned char* __restrict destination, const PacketSlot* __restrict slots,
                                    uint32_t count, uint32_t cursor) {
    using namespace painting;
    const auto* source = reinterpret_cast<const unsigned char*>(slots);
    const __m128i cursors = _mm_set1_epi32(static_cast<int>(cursor));
    __m128i differs = _mm_setzero_si128();
    for (uint32_t i = 0; i < count; ++i, source += sizeof(PacketSlot)) {
        // Each vector named by the slot word in its first lane.
        if constexpr (sizeof(HCTX) == 4) {
            // 52 bytes: words 0-8, 10, 12-14.
            const __m128i w0 = load(source), w4 = load(source + 16), w8 = load(source + 32),
                          w12 = load(source + 48);
            store(destination, w0);
            store(destination + 16, w4);
            store(destination + 32, pick<0x48>(w8, w12));  // 8, 10, 12, 13
            const int w14 = _mm_cvtsi128_si32(_mm_shuffle_epi32(w12, 2));
            __builtin_memcpy(destination + 48, &w14, 4);
            differs = _mm_or_si128(differs, _mm_xor_si128(w4, cursors));  // the cursor in lane 1
            destination += 52;
        } else {
            // 56 bytes: word 0 zero-extended to the 8-byte handle, then
            // words 1-8, 10, 12-14.
            const __m128i w0 = load(source), w3 = load(source + 12), w7 = load(source + 28),
                          w12 = load(source + 48);
            const __m128i handle = _mm_and_si128(_mm_shuffle_epi32(w0, 0x90), _mm_setr_epi32(-1, 0, -1, -1));
            const __m128i w5 = pick<0x4E>(w3, w7);                      // 5 to 8
            const __m128i tail = pick<0x98>(pick<0x0F>(w7, w12), w12);  // 10, 12, 13, 14
            store(destination, handle);
            store(destination + 16, w3);
            store(destination + 24, w5);
            store(destination + 40, tail);
            differs = _mm_or_si128(differs, _mm_xor_si128(w5, cursors));  // the cursor in lane 0
            destination += 56;
        }
    }
    if constexpr (sizeof(HCTX) == 4) differs = _mm_shuffle_epi32(differs, 1);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(differs));
}

} // namespace WT
