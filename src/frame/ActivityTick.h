// When this process last opened a context or read packets, for the idle rule
// of WTPacketsGet. Process-local; a lost update only shifts the rule by a call.
#pragma once

#include <windows.h>

#include <cstdint>

extern uint64_t lastActivityTick;

namespace WT {

// The system's tick count where GetTickCount64 reads it: the page the
// system maps into every process at 0x7FFE0000, with the count at 0x320 (its
// low word, then its high word twice, which differ while it changes) and
// its multiplier to milliseconds at 4. Every packet read asks the clock, and
// the call costs more than the rest of the idle rule. The read is tried
// again a few times at most: a page whose high words never agree would
// otherwise hold the reader forever.
inline const volatile uint32_t* sharedTickPage() {
    return reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(0x7FFE0000));
}
inline uint64_t sharedTickQuad() {
    const volatile uint32_t* page = sharedTickPage();
    uint32_t high = 0, low = 0;
    for (int tries = 0; tries < 8; ++tries) {
        high = page[0x324 / 4];
        low = page[0x320 / 4];
        if (high == page[0x328 / 4]) break;
    }
    return static_cast<uint64_t>(high) << 32 | low;
}
// The count as it stands, without the check of its high words: torn while
// the count changes, so only good for seeing whether it moved since a
// checked read.
inline uint64_t sharedTickGlance() {
    const volatile uint32_t* page = sharedTickPage();
    const uint32_t high = page[0x324 / 4];
    return static_cast<uint64_t>(high) << 32 | page[0x320 / 4];
}
inline uint64_t millisecondsOfTicks(uint64_t ticks) { return ticks * sharedTickPage()[0x4 / 4] >> 24; }
// Milliseconds since the system started.
inline uint64_t sharedTickCount() { return millisecondsOfTicks(sharedTickQuad()); }

using TickSource = uint64_t (*)();
// Null while the shared page gives what GetTickCount64 gives, which is
// checked once; otherwise GetTickCount64, or what a test set.
extern TickSource activityTickSource;
// Milliseconds of the activity clock; every read asks it, so it is inline.
inline uint64_t activityNow() { return activityTickSource ? activityTickSource() : sharedTickCount(); }
// Replaces the clock; null restores the system's.
void setActivityTickSource(TickSource source);

} // namespace WT
