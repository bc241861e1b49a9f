// LOGCONTEXTA <-> LOGCONTEXTW at the boundary of the ANSI functions.
#pragma once

#include "frame/Wintab.h"

// The name's bytes up to the first zero (at most 40) in the ANSI code page;
// the result always ends in a zero unit.
void toLOGCONTEXTW(const LOGCONTEXTA& source, LOGCONTEXTW& destination);
// As many whole characters of the name as fit 39 bytes, then zeros.
void toLOGCONTEXTA(const LOGCONTEXTW& source, LOGCONTEXTA& destination);

// Handle values at the API boundary. Handles are 32-bit numbers in every
// process; a 64-bit value with high bits set names no context (0).
inline uint32_t handleOf(HCTX context) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(context);
    return value == static_cast<uint32_t>(value) ? static_cast<uint32_t>(value) : 0;
}
inline HCTX toHCTX(uint32_t handle) { return reinterpret_cast<HCTX>(static_cast<uintptr_t>(handle)); }
