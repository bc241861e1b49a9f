#include "contexts/AnsiContext.h"

#include <cstring>

void toLOGCONTEXTW(const LOGCONTEXTA& source, LOGCONTEXTW& destination) {
    std::memset(destination.lcName, 0, sizeof destination.lcName);
    int length = static_cast<int>(strnlen(source.lcName, LC_NAMELEN));
    // Each byte gives at most one unit, so the converted name always fits.
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, source.lcName, length, destination.lcName, LC_NAMELEN);
    destination.lcName[LC_NAMELEN - 1] = 0;
    std::memcpy(&destination.lcOptions, &source.lcOptions, LC_FIELDS_SIZE);
}

void toLOGCONTEXTA(const LOGCONTEXTW& source, LOGCONTEXTA& destination) {
    std::memset(destination.lcName, 0, sizeof destination.lcName);
    int units = 0;
    while (units < LC_NAMELEN - 1 && source.lcName[units] != 0) ++units;
    // A character may need more than one byte: drop whole characters from the
    // end until the rest fits, never half a surrogate pair.
    for (; units > 0; --units) {
        if (IS_LOW_SURROGATE(source.lcName[units]) && IS_HIGH_SURROGATE(source.lcName[units - 1])) continue;
        int needed = WideCharToMultiByte(CP_ACP, 0, source.lcName, units, nullptr, 0, nullptr, nullptr);
        if (needed > 0 && needed <= LC_NAMELEN - 1) {
            WideCharToMultiByte(CP_ACP, 0, source.lcName, units, destination.lcName, LC_NAMELEN - 1, nullptr, nullptr);
            break;
        }
    }
    destination.lcName[LC_NAMELEN - 1] = 0;
    std::memcpy(&destination.lcOptions, &source.lcOptions, LC_FIELDS_SIZE);
}
