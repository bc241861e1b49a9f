// When this process last opened a context or read packets, for the idle rule
// of WTPacketsGet. Process-local; a lost update only shifts the rule by a call.
#pragma once

#include <cstdint>

extern uint64_t lastActivityTick;

namespace WT {
// Milliseconds of the activity clock (GetTickCount64 unless a test replaced it).
uint64_t activityNow();
using TickSource = uint64_t (*)();
// Replaces the clock; null restores GetTickCount64.
void setActivityTickSource(TickSource source);
} // namespace WT
