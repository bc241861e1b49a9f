// Conversions toward zero that saturate instead of overflowing: a huge factor
// or a far-off coordinate must not turn into an arbitrary number.
#pragma once

#include <cmath>
#include <cstdint>

namespace WT {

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
