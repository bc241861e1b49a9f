#include "shared/LoopArray.h"

#include "diag/LogCalls.h"
#include "frame/SeqCount.h"
#include "shared/LockRegistry.h"

#include <algorithm>

namespace {

constexpr uint32_t changedInNewRegion = 0x15F4;

// Both counters in one store: a process terminated inside an update leaves
// them as they were or as they became, never half changed.
void storeCounters(RingRegion& region, uint32_t writeCounter, uint32_t readCounter) {
    const uint64_t both = (static_cast<uint64_t>(readCounter) << 32) | writeCounter;
    InterlockedExchange64(reinterpret_cast<volatile LONG64*>(&region.writeCounter), static_cast<LONG64>(both));
}

static_assert(offsetof(RingRegion, readCounter) == offsetof(RingRegion, writeCounter) + 4, "");

// The first packet's serial is 1: a counter of 0 is a region not yet set up.
bool ringIsSetUp(const void* view) { return static_cast<const RingRegion*>(view)->writeCounter != 0; }

} // namespace

LoopArray::LoopArray(const wchar_t* regionName) {
    bool created = false;
    RegionSetUpGuard setUp(regionName, ringRegionSize, ringIsSetUp);
    region_ = static_cast<RingRegion*>(mapping_.open(regionName, ringRegionSize, &created));
    if (!region_) return;
    if (created) {
        region_->writeCounter = 1;
        region_->readCounter = 0;
        region_->ringLock = 0;
        for (auto& slot : region_->slots) {
            slot.pkZ = 0;
            slot.orAzimuth = slot.orAltitude = slot.orTwist = 0;
            slot.pkChanged = changedInNewRegion;
        }
    }
    registerLock(&region_->ringLock);
    ringGate_ = WT::gateFor(&region_->ringLock);
}

LoopArray::~LoopArray() {
    if (region_) unregisterLock(&region_->ringLock);
    mapping_.close();
    region_ = nullptr;
}

uint32_t LoopArray::store(PacketSlot packet) {
    if (!region_) return 0;
    FlaggedLockGuard lock(&region_->ringLock, LockRole::writer);
    uint32_t readCounter = 0, serial = 1;
    soundCountersLocked(readCounter, serial);
    packet.pkSerialNumber = serial;
    // The whole slot: the fields the driver gives no value for are 0, not
    // what another process may have left there.
    region_->slots[serial % ringSlotCount] = packet;
    if (serial + 1 - readCounter >= ringSlotCount) readCounter += 1;
    storeCounters(*region_, serial + 1, readCounter);
    return serial;
}

uint32_t LoopArray::nextSerial() const { return region_ ? WT::readOnce(region_->writeCounter) : 0; }

void LoopArray::emptyCorrupted(uint32_t& readCounter, uint32_t& writeCounter) {
    logWarn("packet ring: counters write %u read %u emptied", writeCounter, readCounter);
    readCounter = 0;
    writeCounter = 1;
    storeCounters(*region_, writeCounter, readCounter);
}

void LoopArray::emptyLocked() { storeCounters(*region_, 1, 0); }

void LoopArray::clear() {
    if (!region_) return;
    LockGuard lock(&region_->ringLock);
    emptyLocked();
}

bool LoopArray::counters(uint32_t& readCounter, uint32_t& writeCounter) {
    if (!region_) return false;
    LockGuard lock(&region_->ringLock);
    soundCountersLocked(readCounter, writeCounter);
    return true;
}

uint32_t LoopArray::queued() {
    uint32_t readCounter = 0, writeCounter = 1;
    if (!counters(readCounter, writeCounter)) return 0;
    return writeCounter - readCounter - 1;
}
