// Float arithmetic of the stroke shaping.
#pragma once

#include <cmath>
#include <cstdint>

// The shaping works in plain single and double precision; the 32-bit build
// would otherwise keep x87 intermediates in extended precision, and 800 x 0.9
// would truncate to 719.
#if defined(__i386__)
#define WT_PLAIN_FLOAT_MATH __attribute__((target("sse2,fpmath=sse")))
#else
#define WT_PLAIN_FLOAT_MATH
#endif

namespace WT {

// Conversions toward zero that saturate instead of overflowing: a huge factor
// or a far-off coordinate must not turn into an arbitrary number.

inline uint32_t truncateUnsigned(double value) {
    if (!(value > 0.0)) return 0;  // also NaN
    if (value >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

inline int32_t truncateSigned(double value) {
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}

} // namespace WT
