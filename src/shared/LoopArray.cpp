#include "shared/LoopArray.h"

#include "shared/LockRegistry.h"

LoopArray::LoopArray(const wchar_t* regionName) {
    bool created = false;
    RegionSetUpGuard setUp;
    region_ = static_cast<RingRegion*>(mapping_.open(regionName, ringRegionSize, &created));
    if (!region_) return;
    if (created) {
        region_->writeCounter = 1;
        region_->readCounter = 0;
        region_->ringLock = 0;
        for (auto& slot : region_->slots) {
            slot.pkZ = 0;
            slot.orAzimuth = slot.orAltitude = slot.orTwist = 0;
            slot.pkChanged = 0x15F4;
        }
    }
    registerLock(&region_->ringLock);
}

LoopArray::~LoopArray() {
    if (region_) unregisterLock(&region_->ringLock);
    mapping_.close();
    region_ = nullptr;
}

void LoopArray::clear() {
    if (!region_) return;
    LockGuard lock(&region_->ringLock);
    region_->writeCounter = 1;
    region_->readCounter = 0;
}

bool LoopArray::counters(uint32_t& readCounter, uint32_t& writeCounter) {
    if (!region_) return false;
    LockGuard lock(&region_->ringLock);
    readCounter = region_->readCounter;
    writeCounter = region_->writeCounter;
    return true;
}
