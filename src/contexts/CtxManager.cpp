#include "contexts/CtxManager.h"

#include "delivery/PacketConversion.h"
#include "diag/PerformanceScope.h"
#include "frame/Globals.h"
#include "shared/LockRegistry.h"

#include <cstring>

namespace {

// The creator numbers the records last.
bool tableIsSetUp(const void* view) {
    const auto* region = static_cast<const ContextRegion*>(view);
    return region->lastHandle != 0 && region->table[contextTableSize - 1].slotIndex == contextTableSize - 1;
}

} // namespace

CtxManager::CtxManager(const wchar_t* regionName) {
    bool created = false;
    {
        RegionSetUpGuard setUp(regionName, contextRegionSize, tableIsSetUp);
        region_ = static_cast<ContextRegion*>(mapping_.open(regionName, contextRegionSize, &created));
        if (!region_) return;
        registerLock(&region_->tableLock);
        if (created) {
            std::memset(region_->table, 0, sizeof region_->table);
            InterlockedExchange(reinterpret_cast<volatile LONG*>(&region_->lastHandle), 1);
            InterlockedExchange(reinterpret_cast<volatile LONG*>(&region_->tableLock), 0);
            for (uint32_t i = 0; i < contextTableSize; ++i) {
                region_->table[i].slotIndex = i;
                resetRecord(region_->table[i]);
            }
        }
    }
    if (region_->tabletInfo.debugOutput != 0) {
        plainLog.switchOn();
        plainLog.openFile();
    }
}

CtxManager::~CtxManager() {
    if (region_) unregisterLock(&region_->tableLock);
    mapping_.close();
    region_ = nullptr;
}

void CtxManager::resetRecord(ContextRecord& record) {
    record.handle = 0;
    record.ownerProcessId = 0;
    record.ownerWindow = 0;
    record.overlapOrder = 3;
    record.lastCursor = -1;
}

uint32_t CtxManager::nextHandle() {
    if (!region_) return 0;
    return static_cast<uint32_t>(InterlockedIncrement(reinterpret_cast<volatile LONG*>(&region_->lastHandle)));
}

void CtxManager::copyLOGCONTEXT(const LOGCONTEXTW& source, LOGCONTEXTW& destination) {
    int i = 0;
    for (; i < LC_NAMELEN - 1 && source.lcName[i] != 0; ++i) destination.lcName[i] = source.lcName[i];
    destination.lcName[i] = 0;
    std::memcpy(&destination.lcOptions, &source.lcOptions, LC_FIELDS_SIZE);
}

TableLock::TableLock(CtxManager& manager, LockRole role) : guard_(manager.tableLock(), role) {
    if (guard_.recovered()) manager.repairLocked();
}

void CtxManager::repairLocked() {
    ContextRecord* used[contextTableSize];
    int n = 0;
    for (uint32_t i = 0; i < contextTableSize; ++i) {
        ContextRecord& record = region_->table[i];
        record.slotIndex = i;
        if (record.handle == 0) {
            if (record.overlapOrder != 3 || record.ownerProcessId != 0 || record.ownerWindow != 0) resetRecord(record);
            continue;
        }
        record.packetSize = packetSizeOf(record.logContext.lcPktData);
        // In slot order, then stably by order: ties keep their slot order.
        int at = n++;
        while (at > 0 && used[at - 1]->overlapOrder > record.overlapOrder) {
            used[at] = used[at - 1];
            --at;
        }
        used[at] = &record;
    }
    for (int place = 0; place < n; ++place) {
        ContextRecord& record = *used[place];
        if (record.overlapOrder == static_cast<uint32_t>(place)) continue;
        logWarn("context %u: overlap order %u put right to %d", record.handle, record.overlapOrder, place);
        record.overlapOrder = static_cast<uint32_t>(place);
    }
}

ContextRecord* CtxManager::findLocked(uint32_t handle) {
    for (auto& record : region_->table)
        if (record.handle == handle) return &record;
    return nullptr;
}

ContextRecord* CtxManager::getContext(uint32_t handle) {
    if (handle == 0 || !region_) return nullptr;
    TableLock lock(*this);
    return findLocked(handle);
}

int32_t CtxManager::getOverlapOrder(uint32_t handle) {
    if (handle == 0 || !region_) return -1;
    TableLock lock(*this);
    ContextRecord* record = findLocked(handle);
    return record ? static_cast<int32_t>(record->overlapOrder) : -1;
}

bool CtxManager::getContextOnTop(uint32_t handle, ContextRecord** out) {
    if (handle == 0 || !region_) return false;
    // Applications poll with contexts that are not on top, and that answer
    // needs no lock: a record keeps its handle until it is closed, so no
    // record holding the handle, or one that holds it and is not on top, is
    // what the locked look-up would have found a moment ago. A possible yes
    // is confirmed under the lock.
    for (auto& record : region_->table) {
        if (*static_cast<const volatile uint32_t*>(&record.handle) != handle) continue;
        if (*static_cast<const volatile uint32_t*>(&record.overlapOrder) == 0) break;
        if (out) *out = &record;
        return false;
    }
    TableLock lock(*this);
    ContextRecord* record = findLocked(handle);
    if (!record) return false;
    if (out) *out = record;
    return record->overlapOrder == 0;
}

ContextRecord* CtxManager::getContextByWnd(HWND window) {
    PerformanceScope scope("CtxManager::getContextByWnd()");
    if (!region_) return nullptr;
    const uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    // The window's own context first: a program with a context per window
    // wants the pen in the window in front, not in its first one. Only when
    // the window has none is its process asked for, which costs a round trip
    // to the window server on every report.
    {
        TableLock lock(*this, LockRole::writer);
        for (auto& record : region_->table)
            if (record.handle != 0 && static_cast<uint32_t>(record.ownerWindow) == low) return &record;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == 0) return nullptr;
    TableLock lock(*this, LockRole::writer);
    for (auto& record : region_->table) {
        if (record.handle == 0) continue;
        if (static_cast<uint32_t>(record.ownerWindow) == low || record.ownerProcessId == processId) return &record;
    }
    return nullptr;
}
