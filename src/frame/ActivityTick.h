// When this process last opened a context or read packets, for the idle rule
// of WTPacketsGet. Process-local; a lost update only shifts the rule by a call.
#pragma once

#include <windows.h>

#include <cstdint>

extern uint64_t lastActivityTick;

namespace WT {
using TickSource = uint64_t (*)();
extern TickSource activityTickSource;
// Milliseconds of the activity clock (GetTickCount64 unless a test replaced
// it); every read asks it, so it is inline.
inline uint64_t activityNow() { return activityTickSource ? activityTickSource() : GetTickCount64(); }
// Replaces the clock; null restores GetTickCount64.
void setActivityTickSource(TickSource source);
} // namespace WT
