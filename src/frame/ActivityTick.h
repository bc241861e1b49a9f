// When this process last opened a context or read packets, for the idle rule
// of WTPacketsGet. Process-local; a lost update only shifts the rule by a call.
#pragma once

#include <windows.h>

#include <cstdint>

extern uint64_t lastActivityTick;

namespace WT {

// Milliseconds since the system started, read where GetTickCount64 reads
// them: the page the system maps into every process at 0x7FFE0000, with the
// tick count at 0x320 (its low word, then its high word twice, which differ
// while it changes) and their multiplier at 4. Every packet read asks the
// clock, and the call costs more than the rest of the idle rule. The read is
// tried again a few times at most: a page whose high words never agree
// would otherwise hold the reader forever.
inline uint64_t sharedTickCount() {
    const auto* page = reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(0x7FFE0000));
    uint32_t high = 0, low = 0;
    for (int tries = 0; tries < 8; ++tries) {
        high = page[0x324 / 4];
        low = page[0x320 / 4];
        if (high == page[0x328 / 4]) break;
    }
    const uint64_t ticks = static_cast<uint64_t>(high) << 32 | low;
    return ticks * page[0x4 / 4] >> 24;
}

using TickSource = uint64_t (*)();
// Null while the shared page gives what GetTickCount64 gives, which is
// checked once; otherwise GetTickCount64, or what a test set.
extern TickSource activityTickSource;
// Milliseconds of the activity clock; every read asks it, so it is inline.
inline uint64_t activityNow() { return activityTickSource ? activityTickSource() : sharedTickCount(); }
// Replaces the clock; null restores the system's.
void setActivityTickSource(TickSource source);

} // namespace WT
