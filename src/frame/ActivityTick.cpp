#include "frame/ActivityTick.h"

uint64_t lastActivityTick = 0;

namespace {

uint64_t tickCount64() { return GetTickCount64(); }

// The page read in place only where it agrees with the call: a system that
// kept it otherwise gets the call.
WT::TickSource systemTickSource() {
    const uint64_t called = GetTickCount64(), read = WT::sharedTickCount();
    const uint64_t apart = called > read ? called - read : read - called;
    return apart <= 1000 ? nullptr : &tickCount64;
}

} // namespace

WT::TickSource WT::activityTickSource = systemTickSource();

void WT::setActivityTickSource(TickSource source) { activityTickSource = source ? source : systemTickSource(); }
