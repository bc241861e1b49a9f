#include "frame/ActivityTick.h"

#include <windows.h>

uint64_t lastActivityTick = 0;

namespace {
WT::TickSource tickSource = nullptr;
}

uint64_t WT::activityNow() { return tickSource ? tickSource() : GetTickCount64(); }

void WT::setActivityTickSource(TickSource source) { tickSource = source; }
