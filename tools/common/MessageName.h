// The Wintab messages by their offset from the context's message base, as the
// test programs print them.
#pragma once

#include <windows.h>

namespace WT {

inline const char* wintabMessageName(UINT offset, const char* other) {
    static const char* const names[] = {"PACKET",     "CTXOPEN",   "CTXCLOSE",   "CTXUPDATE",
                                        "CTXOVERLAP", "PROXIMITY", "INFOCHANGE", "CSRCHANGE"};
    return offset < 8 ? names[offset] : other;
}

} // namespace WT
