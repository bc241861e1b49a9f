#include "stroke/ParseFloat.h"

#include <cerrno>
#include <cmath>
#include <cwchar>

namespace WT {

float parseFloat(const std::wstring& text, float fallback) {
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    float value = std::wcstof(start, &end);
    if (end == start) return fallback;
    // Out of range (or inf/nan written out) is as good as no number.
    if (errno == ERANGE || !std::isfinite(value)) return fallback;
    return value;
}

} // namespace WT
