// Bad input at every export of the built wintab32.dll, in one table: null
// pointers, zero, negative and huge sizes and counts, unknown categories and
// indexes, and unknown, closed and foreign context handles. Each row gives
// the result and the last error, must not crash, and must leave both shared
// regions as they were, apart from what the row itself is meant to change.
#include "contexts/AnsiContext.h"
#include "contexts/ContextOwners.h"
#include "contexts/CtxManager.h"
#include "delivery/PacketBuilder.h"
#include "frame/UniqueHandle.h"
#include "frame/Wintab.h"
#include "shared/LoopArray.h"
#include "shared/PenReport.h"
#include "shared/TabletInfo.h"
#include "support/ChildProcess.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace WT;

namespace {

// Byte copies of the two shared regions. They are made with memcpy and compared with memcmp, so
// padding and unused slots count as well, and a stray write anywhere in a region shows up.
struct Snapshot {
    ContextRegion table;
    RingRegion ring;
};

// Both regions, each copied under its own lock.
std::unique_ptr<Snapshot> snapshot() {
    // The regions are held whole, so the copy lives on the heap and not on the test's stack.
    auto s = std::make_unique<Snapshot>();
    // The table is copied first and the ring after it, not both at one instant. That is enough
    // here, because the rows run one after another on a single thread.
    ctxManager.withTable([&](ContextRegion& region) { std::memcpy(&s->table, &region, sizeof s->table); });
    LockGuard lock(loopArray.ringLock());
    std::memcpy(&s->ring, loopArray.region(), sizeof s->ring);
    return s;
}

// F has to be the exact pointer type of the export, calling convention included, because the
// compiler cannot check it against the DLL. A name that is not exported comes back as null.
template <class F>
F exportOf(HMODULE dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// An odd value, so that a call which sets the last error, even to zero for success, is told apart
// from one that leaves it alone.
constexpr DWORD leftAlone = 0xBADC0DE;  // the last error every row starts with

// One call with everything it may do. The rows share the contexts, the buffers and the queue set
// up in the test, so a row sees the lasting effects of those before it.
struct Row {
    std::string call;
    // One wide signed type takes BOOL, int, UINT and handle results alike, so all exports fit into
    // the same table; handles are cast in the row itself.
    std::function<long long()> run;
    long long result;
    DWORD lastError;  // leftAlone: the call must not touch it
    // What the row may change, applied to the snapshot taken before it.
    std::function<void(Snapshot&)> changes;
};

HWND badInputWindow() { return testWindow(L"bad input", L"WTBadInputWindow"); }

// The five fields chosen in lcPktData decide the layout of a packet: each takes 4 bytes in
// Wintab's definitions, so a packet of this context has 20 bytes.
LOGCONTEXTW plainContext() {
    LOGCONTEXTW c{};
    lstrcpyW(c.lcName, L"bad input");
    c.lcMsgBase = WT_DEFBASE;
    c.lcPktData = PK_SERIAL_NUMBER | PK_CURSOR | PK_X | PK_Y | PK_NORMAL_PRESSURE;
    return c;
}

// The detour over uintptr_t widens without a sign: 0xFFFFFFFF stays 0x00000000FFFFFFFF in a 64-bit
// process and does not turn into -1.
HCTX hctx(uint32_t handle) { return reinterpret_cast<HCTX>(static_cast<uintptr_t>(handle)); }

} // namespace

// Runs in three stages: load the DLL and look up its exports, build a foreign, a closed and an own
// context with 20 queued packets, then run the table with a snapshot on either side of each call.
// The test program has its own ctxManager and loopArray, which work on the same shared regions as
// the DLL, and so it can fill the ring and inspect the results from outside.
TEST(BadInput, EveryExportAnswersAsDocumentedAndLeavesTheSharedStateAlone) {
    // The full path keeps the loader from picking another wintab32.dll by its search order. Being
    // declared first, the module is destroyed last, after the objects that were made while it was
    // loaded.
    UniqueModule library(LoadLibraryW(besideTestProgram(L"wintab32.dll").c_str()));
    const HMODULE dll = library.get();
    ASSERT_NE(dll, nullptr);
    // An ordinary Wintab library has no export of this name, so finding it shows that the right
    // DLL was loaded before any call is judged.
    ASSERT_NE(GetProcAddress(dll, "qx_wintab_Init"), nullptr) << "not our library";

    // These signatures are written out by hand and must agree with the DLL. In a 32-bit build a
    // WINAPI function removes its own arguments, so a wrong parameter list would upset the stack
    // and not merely give a wrong result.
    auto WTInfoA = exportOf<UINT(WINAPI*)(UINT, UINT, LPVOID)>(dll, "WTInfoA");
    auto WTInfoW = exportOf<UINT(WINAPI*)(UINT, UINT, LPVOID)>(dll, "WTInfoW");
    auto WTOpenA = exportOf<HCTX(WINAPI*)(HWND, LOGCONTEXTA*, BOOL)>(dll, "WTOpenA");
    auto WTOpenW = exportOf<HCTX(WINAPI*)(HWND, LOGCONTEXTW*, BOOL)>(dll, "WTOpenW");
    auto WTClose = exportOf<BOOL(WINAPI*)(HCTX)>(dll, "WTClose");
    auto WTEnable = exportOf<BOOL(WINAPI*)(HCTX, BOOL)>(dll, "WTEnable");
    auto WTOverlap = exportOf<BOOL(WINAPI*)(HCTX, BOOL)>(dll, "WTOverlap");
    auto WTGetA = exportOf<BOOL(WINAPI*)(HCTX, LOGCONTEXTA*)>(dll, "WTGetA");
    auto WTGetW = exportOf<BOOL(WINAPI*)(HCTX, LOGCONTEXTW*)>(dll, "WTGetW");
    auto WTSetA = exportOf<BOOL(WINAPI*)(HCTX, LOGCONTEXTA*)>(dll, "WTSetA");
    auto WTSetW = exportOf<BOOL(WINAPI*)(HCTX, LOGCONTEXTW*)>(dll, "WTSetW");
    auto WTExtGet = exportOf<BOOL(WINAPI*)(HCTX, UINT, LPVOID)>(dll, "WTExtGet");
    auto WTExtSet = exportOf<BOOL(WINAPI*)(HCTX, UINT, LPVOID)>(dll, "WTExtSet");
    auto WTSave = exportOf<BOOL(WINAPI*)(HCTX, LPVOID)>(dll, "WTSave");
    auto WTConfig = exportOf<BOOL(WINAPI*)(HCTX, HWND)>(dll, "WTConfig");
    auto WTRestore = exportOf<HCTX(WINAPI*)(HWND, LPVOID, BOOL)>(dll, "WTRestore");
    auto WTPacketsGet = exportOf<int(WINAPI*)(HCTX, int, LPVOID)>(dll, "WTPacketsGet");
    auto WTPacket = exportOf<BOOL(WINAPI*)(HCTX, UINT, LPVOID)>(dll, "WTPacket");
    auto WTPacketsPeek = exportOf<int(WINAPI*)(HCTX, int, LPVOID)>(dll, "WTPacketsPeek");
    // The two data calls give two numbers: the return value, which the rows expect to be the 20
    // packets queued, and through the last pointer the number copied.
    auto WTDataGet = exportOf<int(WINAPI*)(HCTX, UINT, UINT, int, LPVOID, LPINT)>(dll, "WTDataGet");
    auto WTDataPeek = exportOf<int(WINAPI*)(HCTX, UINT, UINT, int, LPVOID, LPINT)>(dll, "WTDataPeek");
    auto WTQueuePacketsEx = exportOf<BOOL(WINAPI*)(HCTX, UINT*, UINT*)>(dll, "WTQueuePacketsEx");
    auto WTQueueSizeGet = exportOf<int(WINAPI*)(HCTX)>(dll, "WTQueueSizeGet");
    auto WTQueueSizeSet = exportOf<BOOL(WINAPI*)(HCTX, int)>(dll, "WTQueueSizeSet");
    // The manager functions take an HMGR, and as WTMgrOpen gives none out, the rows pass null for
    // it. A selection with strings, maps and callbacks stands here, so that null is tried for each
    // kind of pointer.
    auto WTMgrOpen = exportOf<HMGR(WINAPI*)(HWND, UINT)>(dll, "WTMgrOpen");
    auto WTMgrClose = exportOf<BOOL(WINAPI*)(HMGR)>(dll, "WTMgrClose");
    auto WTMgrContextEnum = exportOf<BOOL(WINAPI*)(HMGR, FARPROC, LPARAM)>(dll, "WTMgrContextEnum");
    auto WTMgrContextOwner = exportOf<HWND(WINAPI*)(HMGR, HCTX)>(dll, "WTMgrContextOwner");
    auto WTMgrConfigReplaceExA = exportOf<BOOL(WINAPI*)(HMGR, BOOL, LPSTR, LPSTR)>(dll, "WTMgrConfigReplaceExA");
    auto WTMgrPacketHookExW = exportOf<HANDLE(WINAPI*)(HMGR, int, LPWSTR, LPSTR)>(dll, "WTMgrPacketHookExW");
    auto WTMgrCsrButtonMap = exportOf<BOOL(WINAPI*)(HMGR, UINT, LPBYTE, LPBYTE)>(dll, "WTMgrCsrButtonMap");
    auto WTMgrPacketHook = exportOf<LRESULT(WINAPI*)(HMGR, BOOL, int, FARPROC)>(dll, "WTMgrPacketHook");
    auto WTMgrPacketHookDefProc = exportOf<LRESULT(WINAPI*)(int, WPARAM, LPARAM, LPVOID)>(dll, "WTMgrPacketHookDefProc");
    auto qx_wintab_Init = exportOf<BOOL(WINAPI*)(const TabletInfo*, const void*)>(dll, "qx_wintab_Init");
    // This export and qx_wintab_OnTimeout return nothing. Their rows add a 0 with the comma
    // operator, so for them only the last error and the shared regions say anything.
    auto qx_wintab_SetTabletInfo = exportOf<void(WINAPI*)(const TabletInfo*)>(dll, "qx_wintab_SetTabletInfo");
    auto qx_wintab_Put = exportOf<int(WINAPI*)(const PenReport*)>(dll, "qx_wintab_Put");
    auto qx_wintab_OnTimeout = exportOf<void(WINAPI*)(DWORD)>(dll, "qx_wintab_OnTimeout");
    for (void* f : {(void*)WTInfoA, (void*)WTPacketsGet, (void*)WTQueueSizeSet, (void*)WTMgrPacketHookDefProc,
                    (void*)qx_wintab_OnTimeout, (void*)WTConfig, (void*)WTExtSet})
        ASSERT_NE(f, nullptr);

    // A foreign context (another process's, lower in the order), a closed
    // one, and ours on top with packets queued.
    ContextOwner other;
    // This handle names a live record that belongs to another process. Reads through it must give
    // 0, yet its queue size may be set, as one of the rows shows.
    const uint32_t foreign = other.open("other").handle;
    ASSERT_NE(foreign, 0u);
    HWND window = badInputWindow();
    LOGCONTEXTW wide = plainContext();
    // A handle that was valid once is a different case from one that was never given out. The rows
    // rely on the next open not returning the same value, or closing this one again would close
    // our own context.
    const HCTX closed = WTOpenW(window, &wide, TRUE);
    ASSERT_TRUE(WTClose(closed));
    const HCTX own = WTOpenW(window, &wide, TRUE);
    ASSERT_NE(own, nullptr);
    // Three handles without a record: a plausible value that was not given out, all bits set, and
    // null.
    const HCTX unknown = hctx(0x7FFF0000), huge = hctx(0xFFFFFFFF), none = nullptr;
    // The context was opened through the DLL but is looked up through the test's own manager,
    // which works only because both use the same shared table.
    ContextRecord* record = ctxManager.getContext(handleOf(own));
    ASSERT_NE(record, nullptr);
    // The packets go straight into the ring, without the driver interface, so exactly 20 are there
    // with known contents: x runs from 100 to 119, y from 200 to 219 and pressure from 300 to 319.
    for (uint32_t i = 0; i < 20; ++i) {
        PenReport report{};
        report.x = 100 + i;
        report.y = 200 + i;
        report.pressure = 300 + i;
        putPacket(loopArray, *record, report, 1);
    }
    // Large enough for the calls that ask for INT_MAX packets: no more than the 20 queued ones can
    // be copied, about 400 of these 32400 bytes.
    std::vector<unsigned char> packets(450 * 72, 0);
    // This peek happens before the first snapshot, so what a first read settles in the shared
    // state is not charged to a row. Being a peek, it leaves all 20 packets in the queue.
    ASSERT_EQ(WTPacketsPeek(own, 1, packets.data()), 1);  // the cursor is known from here on
    // Serial numbers start at 1, so with 20 packets queued both 0 and 21 name no packet, and the
    // rows use them for that.
    const uint32_t oldest = 1, newest = 20;

    // The lambdas of the table capture these variables by reference, so they must outlive it, and
    // the values that the loop resets before a row are the ones its call gets.
    LOGCONTEXTW lcW = plainContext();
    LOGCONTEXTA lcA{};
    TabletInfo info{};
    unsigned char cursorState[64] = {};
    // Not a possible count, so a count left untouched differs from a count of 0 that was written.
    int copied = -7;
    UINT first = 77, last = 77;
    unsigned char out[512];

    // An empty ring has its write counter at 1 and its read counter at 0. Only the counters
    // change: the packets stay in their slots, and the comparison expects those bytes unaltered.
    // Applied to a ring that is already empty it changes nothing, which suits the second row that
    // uses it.
    auto ringEmptied = [](Snapshot& s) {
        s.ring.writeCounter = 1;
        s.ring.readCounter = 0;
    };
    auto queueSizeIs = [&](int size) {
        // size is a parameter of the outer lambda and gone by the time the row runs, so it is
        // captured by value; own lives as long as the table and is taken by reference.
        return [&, size](Snapshot& s) {
            for (auto& r : s.table.table)
                if (r.handle == handleOf(own)) r.queueSize = size;
        };
    };
    // An empty function converts to false, so the loop leaves the snapshot as it is and the row
    // must change nothing.
    const std::function<void(Snapshot&)> nothing;

    // The order of the rows matters. Those that expect 20 need the queue still full, so the row
    // that empties the ring with a null buffer comes after them, and the row on an empty ring
    // directly after that one. A 20 from WTDataGet or WTDataPeek is not a number of packets
    // copied: the range from 9 to 3 matches nothing and still gives 20. A negative queue size is
    // accepted and stored as it is, so those two rows give 1 and describe the change they make.
    const std::vector<Row> rows = {
        // Information: unknown categories and indexes answer 0 and write nothing.
        {"WTInfoW(0, 0, null)", [&] { return WTInfoW(0, 0, nullptr); }, 424, leftAlone, nothing},
        {"WTInfoW(WTI_STATUS, 1)", [&] { return WTInfoW(WTI_STATUS, 1, out); }, 0, leftAlone, nothing},
        {"WTInfoW(5, 0)", [&] { return WTInfoW(5, 0, out); }, 0, leftAlone, nothing},
        {"WTInfoW(~0, ~0)", [&] { return WTInfoW(UINT_MAX, UINT_MAX, out); }, 0, leftAlone, nothing},
        {"WTInfoW(WTI_INTERFACE, 0)", [&] { return WTInfoW(WTI_INTERFACE, 0, out); }, 0, leftAlone, nothing},
        {"WTInfoW(WTI_INTERFACE, 99)", [&] { return WTInfoW(WTI_INTERFACE, 99, out); }, 0, leftAlone, nothing},
        {"WTInfoA(WTI_INTERFACE, ~0)", [&] { return WTInfoA(WTI_INTERFACE, UINT_MAX, out); }, 0, leftAlone, nothing},
        {"WTInfoW(WTI_DEFCONTEXT, 35)", [&] { return WTInfoW(WTI_DEFCONTEXT, 35, out); }, 0, leftAlone, nothing},
        {"WTInfoA(WTI_DEFSYSCTX, ~0)", [&] { return WTInfoA(WTI_DEFSYSCTX, UINT_MAX, out); }, 0, leftAlone, nothing},
        {"WTInfoW(401, 0)", [&] { return WTInfoW(401, 0, out); }, 0, leftAlone, nothing},
        {"WTInfoW(WTI_DSCTXS, 0)", [&] { return WTInfoW(WTI_DSCTXS, 0, out); }, 0, leftAlone, nothing},
        {"WTInfoW(WTI_DEVICES, 0)", [&] { return WTInfoW(WTI_DEVICES, 0, out); }, 0, leftAlone, nothing},
        {"WTInfoW(WTI_DEVICES, 11)", [&] { return WTInfoW(WTI_DEVICES, DVC_ZMARGIN, out); }, 0, leftAlone, nothing},
        {"WTInfoA(WTI_DEVICES, 1000)", [&] { return WTInfoA(WTI_DEVICES, 1000, out); }, 0, leftAlone, nothing},
        {"WTInfoW(WTI_CURSORS, 0)", [&] { return WTInfoW(WTI_CURSORS, 0, out); }, 0, leftAlone, nothing},
        {"WTInfoW(WTI_CURSORS, 21)", [&] { return WTInfoW(WTI_CURSORS, 21, out); }, 0, leftAlone, nothing},
        {"WTInfoA(212, 1)", [&] { return WTInfoA(WTI_CURSORS + 12, CSR_NAME, out); }, 0, leftAlone, nothing},
        {"WTInfoW(WTI_EXTENSIONS, 1)", [&] { return WTInfoW(WTI_EXTENSIONS, 1, out); }, 0, leftAlone, nothing},

        // Opening: no window or no structure.
        {"WTOpenW(null, lc)", [&] { return (long long)(uintptr_t)WTOpenW(nullptr, &lcW, TRUE); }, 0, leftAlone, nothing},
        {"WTOpenW(window, null)", [&] { return (long long)(uintptr_t)WTOpenW(window, nullptr, TRUE); }, 0, leftAlone, nothing},
        {"WTOpenA(null, lc)", [&] { return (long long)(uintptr_t)WTOpenA(nullptr, &lcA, TRUE); }, 0, leftAlone, nothing},
        {"WTOpenA(window, null)", [&] { return (long long)(uintptr_t)WTOpenA(window, nullptr, FALSE); }, 0, leftAlone, nothing},

        // Context calls with handles that name no record.
        {"WTClose(0)", [&] { return WTClose(none); }, 0, leftAlone, nothing},
        {"WTClose(unknown)", [&] { return WTClose(unknown); }, 0, leftAlone, nothing},
        {"WTClose(closed)", [&] { return WTClose(closed); }, 0, leftAlone, nothing},
        {"WTClose(~0)", [&] { return WTClose(huge); }, 0, leftAlone, nothing},
        {"WTEnable(0, 0)", [&] { return WTEnable(none, FALSE); }, 0, leftAlone, nothing},
        {"WTEnable(closed, 0)", [&] { return WTEnable(closed, FALSE); }, 0, leftAlone, nothing},
        {"WTEnable(unknown, 1)", [&] { return WTEnable(unknown, TRUE); }, 0, leftAlone, nothing},
        {"WTOverlap(0, 1)", [&] { return WTOverlap(none, TRUE); }, 0, leftAlone, nothing},
        {"WTOverlap(closed, 1)", [&] { return WTOverlap(closed, TRUE); }, 0, leftAlone, nothing},
        {"WTOverlap(~0, 0)", [&] { return WTOverlap(huge, FALSE); }, 0, leftAlone, nothing},
        {"WTGetW(0, lc)", [&] { return WTGetW(none, &lcW); }, 0, leftAlone, nothing},
        {"WTGetW(own, null)", [&] { return WTGetW(own, nullptr); }, 0, leftAlone, nothing},
        {"WTGetW(closed, lc)", [&] { return WTGetW(closed, &lcW); }, 0, leftAlone, nothing},
        {"WTGetA(unknown, lc)", [&] { return WTGetA(unknown, &lcA); }, 0, leftAlone, nothing},
        {"WTGetA(own, null)", [&] { return WTGetA(own, nullptr); }, 0, leftAlone, nothing},
        {"WTSetW(0, lc)", [&] { return WTSetW(none, &lcW); }, 0, leftAlone, nothing},
        {"WTSetW(own, null)", [&] { return WTSetW(own, nullptr); }, 0, leftAlone, nothing},
        {"WTSetW(closed, lc)", [&] { return WTSetW(closed, &lcW); }, 0, leftAlone, nothing},
        {"WTSetA(~0, lc)", [&] { return WTSetA(huge, &lcA); }, 0, leftAlone, nothing},
        {"WTSetA(own, null)", [&] { return WTSetA(own, nullptr); }, 0, leftAlone, nothing},

        // Not offered, whatever the arguments.
        {"WTExtGet(own, 0, null)", [&] { return WTExtGet(own, 0, nullptr); }, 0, ERROR_CALL_NOT_IMPLEMENTED, nothing},
        {"WTExtSet(0, ~0, out)", [&] { return WTExtSet(none, UINT_MAX, out); }, 0, ERROR_CALL_NOT_IMPLEMENTED, nothing},
        {"WTSave(closed, null)", [&] { return WTSave(closed, nullptr); }, 0, ERROR_CALL_NOT_IMPLEMENTED, nothing},
        {"WTConfig(own, null)", [&] { return WTConfig(own, nullptr); }, 0, ERROR_CALL_NOT_IMPLEMENTED, nothing},
        {"WTRestore(null, null, 1)", [&] { return (long long)(uintptr_t)WTRestore(nullptr, nullptr, TRUE); }, 0,
         ERROR_CALL_NOT_IMPLEMENTED, nothing},

        // Reading with a context that may not read: nothing copied or removed.
        {"WTPacketsGet(unknown, 10)", [&] { return WTPacketsGet(unknown, 10, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacketsGet(closed, 10)", [&] { return WTPacketsGet(closed, 10, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacketsGet(foreign, 10)", [&] { return WTPacketsGet(hctx(foreign), 10, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacketsGet(foreign, 0, null)", [&] { return WTPacketsGet(hctx(foreign), 0, nullptr); }, 0, leftAlone, nothing},
        {"WTPacket(foreign, oldest)", [&] { return WTPacket(hctx(foreign), oldest, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacket(~0, oldest)", [&] { return WTPacket(huge, oldest, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacketsPeek(unknown, 10, null)", [&] { return WTPacketsPeek(unknown, 10, nullptr); }, 0, leftAlone, nothing},
        {"WTDataGet(closed, all)", [&] { return WTDataGet(closed, 0, UINT_MAX, 10, packets.data(), &copied); }, 0,
         leftAlone, nothing},
        {"WTDataPeek(foreign, all)", [&] { return WTDataPeek(hctx(foreign), 0, UINT_MAX, 10, packets.data(), &copied); }, 0,
         leftAlone, nothing},
        {"WTQueuePacketsEx(0)", [&] { return WTQueuePacketsEx(none, &first, &last); }, 0, leftAlone, nothing},
        {"WTQueuePacketsEx(foreign)", [&] { return WTQueuePacketsEx(hctx(foreign), &first, &last); }, 0, leftAlone, nothing},
        {"WTQueueSizeGet(closed)", [&] { return WTQueueSizeGet(closed); }, 0, leftAlone, nothing},
        {"WTQueueSizeSet(unknown, 5)", [&] { return WTQueueSizeSet(unknown, 5); }, 0, leftAlone, nothing},
        {"WTQueueSizeSet(0, 5)", [&] { return WTQueueSizeSet(none, 5); }, 0, leftAlone, nothing},

        // Reading on top with counts, serials and ranges that copy nothing.
        {"WTPacketsGet(own, -1)", [&] { return WTPacketsGet(own, -1, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacketsGet(own, INT_MIN)", [&] { return WTPacketsGet(own, INT_MIN, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacketsGet(own, 0)", [&] { return WTPacketsGet(own, 0, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacketsPeek(own, -5)", [&] { return WTPacketsPeek(own, -5, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacketsPeek(own, INT_MAX, null)", [&] { return WTPacketsPeek(own, INT_MAX, nullptr); }, 20, leftAlone, nothing},
        {"WTPacketsPeek(own, INT_MAX)", [&] { return WTPacketsPeek(own, INT_MAX, packets.data()); }, 20, leftAlone, nothing},
        {"WTPacket(own, 0)", [&] { return WTPacket(own, 0, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacket(own, newest + 1)", [&] { return WTPacket(own, newest + 1, packets.data()); }, 0, leftAlone, nothing},
        {"WTPacket(own, ~0)", [&] { return WTPacket(own, UINT_MAX, packets.data()); }, 0, leftAlone, nothing},
        {"WTDataGet(own, 9, 3)", [&] { return WTDataGet(own, 9, 3, 10, packets.data(), &copied); }, 20, leftAlone, nothing},
        {"WTDataGet(own, all, -5)", [&] { return WTDataGet(own, 0, UINT_MAX, -5, packets.data(), &copied); }, 20,
         leftAlone, nothing},
        {"WTDataGet(own, all, 10, null)", [&] { return WTDataGet(own, 0, UINT_MAX, 10, nullptr, &copied); }, 20, leftAlone,
         nothing},
        {"WTDataGet(own, past the queue)", [&] { return WTDataGet(own, newest + 1, UINT_MAX, 10, packets.data(), &copied); },
         20, leftAlone, nothing},
        {"WTDataPeek(own, all, INT_MIN)", [&] { return WTDataPeek(own, 0, UINT_MAX, INT_MIN, packets.data(), &copied); },
         20, leftAlone, nothing},
        {"WTDataPeek(own, all, INT_MAX, null count)",
         [&] { return WTDataPeek(own, 0, UINT_MAX, INT_MAX, packets.data(), nullptr); }, 20, leftAlone, nothing},
        {"WTQueuePacketsEx(own, null, null)", [&] { return WTQueuePacketsEx(own, nullptr, nullptr); }, 1, leftAlone, nothing},
        {"WTQueueSizeGet(~0)", [&] { return WTQueueSizeGet(huge); }, 0, leftAlone, nothing},
        {"WTQueueSizeSet(own, INT_MIN)", [&] { return WTQueueSizeSet(own, INT_MIN); }, 1, leftAlone, queueSizeIs(INT_MIN)},
        {"WTQueueSizeSet(foreign, -1)", [&] { return WTQueueSizeSet(hctx(foreign), -1); }, 1, leftAlone,
         [&](Snapshot& s) {
             // The record is found by its handle, as its place in the table is not fixed. All
             // other records must stay as they were, byte for byte.
             for (auto& r : s.table.table)
                 if (r.handle == foreign) r.queueSize = -1;
         }},
        // A null buffer on top empties the ring, for everybody.
        {"WTPacket(own, oldest, null)", [&] { return WTPacket(own, oldest, nullptr); }, 0, leftAlone, ringEmptied},
        {"WTPacketsGet(own, 0, null) on an empty ring", [&] { return WTPacketsGet(own, 0, nullptr); }, 0, leftAlone,
         ringEmptied},

        // Manager functions: not offered; null strings and pointers are fine.
        {"WTMgrOpen(null, 0)", [&] { return (long long)(uintptr_t)WTMgrOpen(nullptr, 0); }, 0, ERROR_CALL_NOT_IMPLEMENTED,
         nothing},
        {"WTMgrClose(null)", [&] { return WTMgrClose(nullptr); }, 0, ERROR_CALL_NOT_IMPLEMENTED, nothing},
        {"WTMgrContextEnum(null, null)", [&] { return WTMgrContextEnum(nullptr, nullptr, -1); }, 0,
         ERROR_CALL_NOT_IMPLEMENTED, nothing},
        {"WTMgrContextOwner(null, own)", [&] { return (long long)(uintptr_t)WTMgrContextOwner(nullptr, own); }, 0,
         ERROR_CALL_NOT_IMPLEMENTED, nothing},
        {"WTMgrConfigReplaceExA(null strings)", [&] { return WTMgrConfigReplaceExA(nullptr, TRUE, nullptr, nullptr); }, 0,
         ERROR_CALL_NOT_IMPLEMENTED, nothing},
        {"WTMgrPacketHookExW(null strings)",
         [&] { return (long long)(uintptr_t)WTMgrPacketHookExW(nullptr, INT_MIN, nullptr, nullptr); }, 0,
         ERROR_CALL_NOT_IMPLEMENTED, nothing},
        {"WTMgrCsrButtonMap(null maps)", [&] { return WTMgrCsrButtonMap(nullptr, UINT_MAX, nullptr, nullptr); }, 0,
         ERROR_CALL_NOT_IMPLEMENTED, nothing},
        {"WTMgrPacketHook(null)", [&] { return (long long)WTMgrPacketHook(nullptr, TRUE, -1, nullptr); }, 0, leftAlone,
         nothing},
        {"WTMgrPacketHookDefProc(null)", [&] { return (long long)WTMgrPacketHookDefProc(-1, 0, 0, nullptr); }, 1, leftAlone,
         nothing},

        // The driver interface checks its addresses.
        {"qx_wintab_Init(null, state)", [&] { return qx_wintab_Init(nullptr, cursorState); }, 0, ERROR_INVALID_PARAMETER,
         nothing},
        {"qx_wintab_Init(info, null)", [&] { return qx_wintab_Init(&info, nullptr); }, 0, ERROR_INVALID_PARAMETER, nothing},
        {"qx_wintab_SetTabletInfo(null)", [&] { return qx_wintab_SetTabletInfo(nullptr), 0LL; }, 0,
         ERROR_INVALID_PARAMETER, nothing},
        {"qx_wintab_Put(null)", [&] { return qx_wintab_Put(nullptr); }, 0, ERROR_INVALID_PARAMETER, nothing},
        {"qx_wintab_OnTimeout(~0) out of proximity", [&] { return qx_wintab_OnTimeout(UINT_MAX), 0LL; }, 0, leftAlone,
         nothing},
    };

    // For each row: take a snapshot, apply the change it is allowed, reset the outputs, make the
    // call, then compare a second snapshot with the prediction.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        // Taken afresh for each row, so the baseline includes what earlier rows changed and one
        // failing row does not make all later ones fail.
        std::unique_ptr<Snapshot> expected = snapshot();
        if (row.changes) row.changes(*expected);
        const LOGCONTEXTW lcWBefore = lcW;
        // A fill other than zero also reveals a call that writes only zeros into the buffer.
        std::memset(out, 0xA5, sizeof out);
        copied = -7;
        first = last = 77;
        // Set last, because taking the snapshot may itself change the last error.
        SetLastError(leftAlone);
        const long long result = row.run();
        // Read at once, before the checks and the second snapshot can overwrite it.
        const DWORD error = GetLastError();
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(error, row.lastError);
        std::unique_ptr<Snapshot> after = snapshot();
        // The expected copy already holds the permitted change, so one comparison proves both that
        // this change happened and that nothing else did.
        EXPECT_EQ(std::memcmp(&after->table, &expected->table, sizeof after->table), 0) << "context region changed";
        EXPECT_EQ(std::memcmp(&after->ring, &expected->ring, sizeof after->ring), 0)
            << "ring changed: write " << after->ring.writeCounter << " read " << after->ring.readCounter;
        // Nothing is written through the pointers of a failed call.
        if (row.result == 0 || row.result == 20) {
            // A failed WTGetW must not fill the structure, not even in part. Nor may WTSetW alter
            // the one it is given.
            EXPECT_EQ(std::memcmp(&lcW, &lcWBefore, sizeof lcW), 0);
            // WTQueuePacketsEx is given these two with a null and with a foreign handle; in both
            // cases the 77 has to survive.
            EXPECT_EQ(first, 77u);
            EXPECT_EQ(last, 77u);
        }
        if (row.result == 0) {
            // ASSERT ends the test at the first altered byte, where EXPECT could report up to 512
            // of them for one call.
            for (unsigned char byte : out) ASSERT_EQ(byte, 0xA5) << "written into a call's output";
        }
        if (row.call.find("INT_MAX)") == std::string::npos) {
            // Both answers are accepted: -7 when the call left the count alone and 0 when it
            // reported that nothing was copied. A WTDataGet that returns 20 for a range without
            // packets must therefore not give 20 here as well.
            EXPECT_TRUE(copied == -7 || copied == 0) << copied;
        }
    }
    // Our context is closed while the DLL is still loaded, so its record does not stay behind in
    // the shared table for whoever uses it next.
    WTClose(own);
}
