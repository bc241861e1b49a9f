#include "frame/ActivityTick.h"

uint64_t lastActivityTick = 0;

WT::TickSource WT::activityTickSource = nullptr;

void WT::setActivityTickSource(TickSource source) { activityTickSource = source; }
