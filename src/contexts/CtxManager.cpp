#include "contexts/CtxManager.h"

#include "contexts/RecordTrust.h"
#include "diag/Log.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceScope.h"
#include "frame/SeqCount.h"
#include "frame/SlimLock.h"
#include "shared/LockRegistry.h"
#include "shared/PacketSize.h"
#include "shared/ProcessMarker.h"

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

TableLock::TableLock(CtxManager& manager, Use use, LockRole role) : guard_(manager.tableLock(), role) {
    if (!manager.region_) return;
    if (guard_.recovered() || (use == writing && !manager.soundLocked())) manager.repairLocked();
}

bool CtxManager::plausibleLocked(const ContextRecord& record, uint32_t index, bool fresh, bool own) const {
    if (record.handle == 0 || record.slotIndex != index || record.overlapOrder >= contextTableSize) return false;
    if (own) return true;
    return WT::trustOf(WT::keyOf(record), fresh).trust != WT::RecordTrust::impossible;
}

// A gap in the order is sound: a new context starts below all others until
// its open raises it.
bool CtxManager::soundLocked() {
    uint32_t orders = 0;
    for (uint32_t i = 0; i < contextTableSize; ++i) {
        const ContextRecord& record = region_->table[i];
        if (record.slotIndex != i) return false;
        if (record.handle == 0) {
            if (record.overlapOrder != 3 || record.ownerProcessId != 0 || record.ownerWindow != 0) return false;
            continue;
        }
        if (record.overlapOrder >= contextTableSize || (orders & (1u << record.overlapOrder))) return false;
        orders |= 1u << record.overlapOrder;
        if (record.packetSize != packetSizeOf(record.logContext.lcPktData)) return false;
        if (record.handle > region_->lastHandle) return false;
        for (uint32_t j = 0; j < i; ++j)
            if (region_->table[j].handle == record.handle) return false;
        if (!plausibleLocked(record, i, true)) return false;
    }
    return true;
}

void CtxManager::repairLocked() {
    ContextRecord* used[contextTableSize];
    int n = 0;
    for (uint32_t i = 0; i < contextTableSize; ++i) {
        ContextRecord& record = region_->table[i];
        record.slotIndex = i;
        if (record.handle != 0) {
            bool twice = false;
            for (uint32_t j = 0; j < i; ++j) twice = twice || region_->table[j].handle == record.handle;
            // Nothing of its owner can be right, or the handle is an earlier
            // record's: what is left of it takes the pen from nobody.
            if (twice || WT::trustOf(WT::keyOf(record)).trust == WT::RecordTrust::impossible) {
                logWarn("context %u in record %u freed: it cannot be right", record.handle, i);
                record.handle = 0;
            }
        }
        if (record.handle == 0) {
            if (record.overlapOrder != 3 || record.ownerProcessId != 0 || record.ownerWindow != 0) resetRecord(record);
            continue;
        }
        if (record.handle > region_->lastHandle) region_->lastHandle = record.handle;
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

ContextRecord* CtxManager::findLocked(uint32_t handle, bool own) {
    for (uint32_t i = 0; i < contextTableSize; ++i) {
        ContextRecord& record = region_->table[i];
        if (record.handle == handle && plausibleLocked(record, i, false, own)) return &record;
    }
    return nullptr;
}

bool CtxManager::handleInUseLocked(uint32_t handle) const {
    for (const auto& record : region_->table)
        if (record.handle == handle) return true;
    return false;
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

// Every poller that found the table busy and took the lock at once would
// queue behind the driver, which takes it on every put, and then hold it
// before the driver's next put: the driver would wait on the pollers. A
// holder leaves within a few hundred nanoseconds, so a reader first gives it
// a few microseconds; one that never leaves (it died holding the lock) is
// then put right by the locked look.
std::optional<ContextGlance> CtxManager::glanceBusy(uint32_t handle, bool own) {
    constexpr int spins = 256;
    ContextGlance out;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < spins && WT::readOnce(region_->tableLock) != 0; ++i) YieldProcessor();
        const Glance seen = glanceFree(handle, out, own);
        if (seen == Glance::found) return out;
        if (seen == Glance::absent) return std::nullopt;
    }
    if (!glanceLocked(handle, out, own)) return std::nullopt;
    return out;
}

bool CtxManager::glanceLocked(uint32_t handle, ContextGlance& out, bool own) {
    TableLock lock(*this);
    ContextRecord* record = findLocked(handle, own);
    if (!record) return false;
    glanceAt(*record, out, own);
    return true;
}

namespace {

struct WindowProcess {
    HWND window = nullptr;
    DWORD id = 0;
    uint64_t createdAt = 0;
};

// The process of a window, with its creation time, asked once per window: a
// window keeps its process while it lives, and the producer asks for the
// same foreground window on every report.
WindowProcess processOfWindow(HWND window) {
    static WT::SlimLock lock;
    static WindowProcess last;
    {
        WT::SlimLock::Shared guard(lock);
        if (last.window == window && last.id != 0) return last;
    }
    WindowProcess found;
    found.window = window;
    GetWindowThreadProcessId(window, &found.id);
    if (found.id == 0) return found;
    found.createdAt = WT::processCreationTime(found.id);
    WT::SlimLock::Exclusive guard(lock);
    last = found;
    return found;
}

} // namespace

ContextRecord* CtxManager::getContextByWnd(HWND window) {
    PerformanceScope scope("CtxManager::getContextByWnd()");
    if (!region_) return nullptr;
    const uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    // The window's own context first: a program with a context per window
    // wants the pen in the window in front, not in its first one. Only when
    // the window has none is its process asked for.
    {
        TableLock lock(*this, TableLock::reading, LockRole::writer);
        for (uint32_t i = 0; i < contextTableSize; ++i) {
            ContextRecord& record = region_->table[i];
            if (static_cast<uint32_t>(record.ownerWindow) == low && plausibleLocked(record, i)) return &record;
        }
    }
    const WindowProcess process = processOfWindow(window);
    if (process.id == 0) return nullptr;
    TableLock lock(*this, TableLock::reading, LockRole::writer);
    for (uint32_t i = 0; i < contextTableSize; ++i) {
        ContextRecord& record = region_->table[i];
        if (static_cast<uint32_t>(record.ownerWindow) != low && record.ownerProcessId != process.id) continue;
        if (record.handle == 0 || record.slotIndex != i || record.overlapOrder >= contextTableSize) continue;
        const WT::TrustAnswer answer = WT::trustOf(WT::keyOf(record));
        if (answer.trust == WT::RecordTrust::impossible) continue;
        // Its owner had this id but is not the window's process: the record
        // outlived its owner, and the id went to the program in front.
        if (answer.ownerCreatedAt != 0 && process.createdAt != 0 && answer.ownerCreatedAt != process.createdAt) continue;
        return &record;
    }
    return nullptr;
}
