// The shared context region: the tablet description, the handle counter, the
// table lock and four context records. Every field has a fixed width so that
// processes of either pointer size share one layout.
#pragma once

#include "frame/Wintab.h"
#include "shared/CrossProcessLock.h"
#include "shared/TabletInfo.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
// Lays out the memory that the driver process and the programs share: one ContextRegion with the
// tablet description, the lock word and the table of ContextRecords. The producer picks the record
// for the foreground window, reads the options in its logContext and posts messages to its owner.
// The assertions at the end pin the offset of each record field, so none can move without stopping
// the build.
struct ContextRecord {
    // The producer remembers this value beside its record pointer; while no window is in front, a
    // differing value tells it that the stroke's context is gone.
    uint32_t handle;            // 0 = free
    uint32_t ownerProcessId;
    int64_t ownerWindow;        // sign-extended; the low 32 bits name the window
    uint32_t slotIndex;
    // When the foreground record has a nonzero value here, the producer calls setTop and ends the
    // proximity period, so the next packet announces itself anew.
    uint32_t overlapOrder;      // 0 = on top
    int32_t lastCursor;
    uint32_t packetSize;
    uint32_t realCursor;
    int32_t queueSize;
    uint32_t saiVersion11;
    LOGCONTEXTW logContext;

    // Narrowing to 32 bits before widening gives both pointer sizes the same window: low bits
    // 0x80010203 become 0xFFFFFFFF80010203 in a 64-bit process, whatever the upper half held.
    HWND window() const {
        return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(ownerWindow)));
    }
};

// Packing to 4 matters here: the table starts at 220 + 4 + 4 = 228, which is no multiple of 8.
// With the natural alignment of ownerWindow it would move to 232 and the region would grow to 1256
// bytes.
struct ContextRegion {
    TabletInfo tabletInfo;
    uint32_t lastHandle;
    // A LockWord: 0 when free, otherwise the holder's process id, by which a waiter can find out
    // that the holder has died.
    uint32_t tableLock;
    ContextRecord table[4];
};
#pragma pack(pop)

// Must equal the array bound in ContextRegion: sendInfoChange sizes its local copy with this
// constant but walks the whole table.
constexpr int contextTableSize = 4;
// 228 bytes before the table plus 4 records of 256.
constexpr uint32_t contextRegionSize = 1252;

static_assert(sizeof(ContextRecord) == 256, "");
static_assert(offsetof(ContextRecord, handle) == 0, "");
static_assert(offsetof(ContextRecord, ownerProcessId) == 4, "");
static_assert(offsetof(ContextRecord, ownerWindow) == 8, "");
static_assert(offsetof(ContextRecord, slotIndex) == 16, "");
static_assert(offsetof(ContextRecord, overlapOrder) == 20, "");
static_assert(offsetof(ContextRecord, lastCursor) == 24, "");
static_assert(offsetof(ContextRecord, packetSize) == 28, "");
static_assert(offsetof(ContextRecord, realCursor) == 32, "");
static_assert(offsetof(ContextRecord, queueSize) == 36, "");
static_assert(offsetof(ContextRecord, saiVersion11) == 40, "");
static_assert(offsetof(ContextRecord, logContext) == 44, "");
static_assert(offsetof(ContextRecord, logContext.lcName) == 44, "");
// lcName takes 80 bytes, 40 characters of two bytes each, from 44 up to here. A four-byte wchar_t
// would push the options to 204.
static_assert(offsetof(ContextRecord, logContext.lcOptions) == 124, "");
static_assert(offsetof(ContextRecord, logContext.lcStatus) == 128, "");
static_assert(offsetof(ContextRecord, logContext.lcLocks) == 132, "");
static_assert(offsetof(ContextRecord, logContext.lcMsgBase) == 136, "");
static_assert(offsetof(ContextRecord, logContext.lcDevice) == 140, "");
static_assert(offsetof(ContextRecord, logContext.lcPktRate) == 144, "");
static_assert(offsetof(ContextRecord, logContext.lcPktData) == 148, "");
static_assert(offsetof(ContextRecord, logContext.lcPktMode) == 152, "");
static_assert(offsetof(ContextRecord, logContext.lcMoveMask) == 156, "");
static_assert(offsetof(ContextRecord, logContext.lcBtnDnMask) == 160, "");
static_assert(offsetof(ContextRecord, logContext.lcBtnUpMask) == 164, "");
static_assert(offsetof(ContextRecord, logContext.lcInOrgX) == 168, "");
static_assert(offsetof(ContextRecord, logContext.lcInOrgY) == 172, "");
static_assert(offsetof(ContextRecord, logContext.lcInOrgZ) == 176, "");
static_assert(offsetof(ContextRecord, logContext.lcInExtX) == 180, "");
static_assert(offsetof(ContextRecord, logContext.lcInExtY) == 184, "");
static_assert(offsetof(ContextRecord, logContext.lcInExtZ) == 188, "");
static_assert(offsetof(ContextRecord, logContext.lcOutOrgX) == 192, "");
static_assert(offsetof(ContextRecord, logContext.lcOutOrgY) == 196, "");
static_assert(offsetof(ContextRecord, logContext.lcOutOrgZ) == 200, "");
static_assert(offsetof(ContextRecord, logContext.lcOutExtX) == 204, "");
static_assert(offsetof(ContextRecord, logContext.lcOutExtY) == 208, "");
static_assert(offsetof(ContextRecord, logContext.lcOutExtZ) == 212, "");
static_assert(offsetof(ContextRecord, logContext.lcSensX) == 216, "");
static_assert(offsetof(ContextRecord, logContext.lcSensY) == 220, "");
static_assert(offsetof(ContextRecord, logContext.lcSensZ) == 224, "");
static_assert(offsetof(ContextRecord, logContext.lcSysMode) == 228, "");
static_assert(offsetof(ContextRecord, logContext.lcSysOrgX) == 232, "");
static_assert(offsetof(ContextRecord, logContext.lcSysOrgY) == 236, "");
static_assert(offsetof(ContextRecord, logContext.lcSysExtX) == 240, "");
static_assert(offsetof(ContextRecord, logContext.lcSysExtY) == 244, "");
static_assert(offsetof(ContextRecord, logContext.lcSysSensX) == 248, "");
// The last four bytes of the record: 252 + 4 = 256, so no padding follows.
static_assert(offsetof(ContextRecord, logContext.lcSysSensY) == 252, "");

static_assert(sizeof(ContextRegion) == contextRegionSize, "");
static_assert(offsetof(ContextRegion, tabletInfo) == 0, "");
// setDebugout writes this field directly into the shared region, so its place inside TabletInfo is
// pinned too.
static_assert(offsetof(ContextRegion, tabletInfo.debugOutput) == 25, "");
static_assert(offsetof(ContextRegion, lastHandle) == 220, "");
static_assert(offsetof(ContextRegion, tableLock) == 224, "");
static_assert(offsetof(ContextRegion, table) == 228, "");
