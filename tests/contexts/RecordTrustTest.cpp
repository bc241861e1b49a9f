// Any process may write the shared records. What they say of a context's
// layout is never used for this process's reads, and what they say of its
// owner is believed only as far as it can be right: messages go only to a
// window of the recorded owner, which has loaded the library and marked that
// window and message base as a context of its own; records that cannot be
// right answer no lookup and are freed by the next write.
#include "ContextOwners.h"
#include "contexts/AnsiContext.h"
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "delivery/PacketBuilder.h"
#include "delivery/PacketConversion.h"
#include "delivery/PacketFunctions.h"
#include "shared/LoopArray.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern "C" {
BOOL WINAPI qx_wintab_Init(const TabletInfo*, const void*);
void WINAPI qx_wintab_Uninit();
int WINAPI qx_wintab_Put(const PenReport*);
void WINAPI qx_wintab_OnTimeout(DWORD);
}

using namespace WT;

namespace {

HCTX hctx(uint32_t handle) { return reinterpret_cast<HCTX>(static_cast<uintptr_t>(handle)); }
int32_t windowValue(HWND window) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(window)); }

HWND testWindow(const wchar_t* title) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WTRecordTrustWindow";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

unsigned long numberAfter(const std::string& line) {
    const size_t space = line.find(' ');
    return space == std::string::npos ? 0 : std::stoul(line.substr(space + 1));
}

// A live process that never loads the library, with a window.
struct Bystander {
    ChildProcess process{L"wtloader.exe", {L"stay"}};
    DWORD id = 0;
    HWND window = nullptr;
    Bystander() {
        id = static_cast<DWORD>(numberAfter(process.waitFor("pid")));
        process.writeLine("window");
        window = reinterpret_cast<HWND>(static_cast<uintptr_t>(numberAfter(process.waitFor("window"))));
    }
    void front() {
        process.writeLine("front");
        process.waitFor("front");
    }
    unsigned long strays() {
        process.writeLine("strays");
        return numberAfter(process.waitFor("strays"));
    }
};

// A record written as another process may write one; its handle.
uint32_t forge(int slot, uint32_t owner, HWND window, uint32_t msgBase, uint32_t order) {
    uint32_t handle = ctxManager.nextHandle();
    ctxManager.withTable([&](ContextRegion& region) {
        ContextRecord& r = region.table[slot];
        r.handle = handle;
        r.ownerProcessId = owner;
        r.ownerWindow = windowValue(window);
        r.overlapOrder = order;
        r.lastCursor = -1;
        r.logContext.lcMsgBase = msgBase;
        r.logContext.lcPktData = 0x3FFF;
        r.packetSize = 72;
    });
    return handle;
}

int freeSlot() {
    for (int i = 0; i < contextTableSize; ++i)
        if (ctxManager.region()->table[i].handle == 0) return i;
    return -1;
}

// This process as the driver, putting a short stroke for the foreground window.
struct Driver {
    TabletInfo info{};
    unsigned char cursorState[64] = {};
    Driver() {
        info.deviceId = 1;
        info.maxX = info.maxY = 10000;
        info.maxPressure = 1023;
        EXPECT_TRUE(qx_wintab_Init(&info, cursorState));
    }
    ~Driver() { qx_wintab_Uninit(); }
    int stroke() {
        PenReport r{};
        r.x = r.y = 500;
        r.pressure = 300;
        int result = 0;
        for (int i = 0; i < 3; ++i) result = qx_wintab_Put(&r);
        qx_wintab_OnTimeout(0);
        return result;
    }
};

bool anyStray(const Messages& seen, unsigned bareIndex) {
    for (const std::string& m : seen)
        if (m.find("STRAY") != std::string::npos || m.rfind(std::to_string(bareIndex) + " ", 0) == 0) return true;
    return false;
}

} // namespace

// Forged records naming windows of processes that opened no context there,
// or message bases their owner never gave: no message reaches those windows,
// from the overlap and close calls of this process nor from the driver.
TEST(RecordTrust, MessagesGoOnlyToWindowsWhoseOwnerAskedForThem) {
    Bystander bystander;
    ContextOwner owner;
    const OpenedContext real = owner.open("real");
    ASSERT_NE(real.handle, 0u);
    const OpenedContext bare = owner.window("bare");
    const DWORD ownerId = owner.process().id();
    HWND mine = testWindow(L"record trust");
    owner.messages();
    Driver driver;

    struct Case {
        const char* what;
        DWORD owner;
        HWND window;
        uint32_t msgBase;
        std::function<void()> front;
    } cases[] = {
        {"a window of a process without the library", bystander.id, bystander.window, WT_DEFBASE,
         [&] { bystander.front(); }},
        {"that window, with another process as its owner", ownerId, bystander.window, WT_DEFBASE,
         [&] { bystander.front(); }},
        {"a window without a context, in a process with the library", ownerId, bare.window, WT_DEFBASE,
         [&] { owner.command("front " + std::to_string(bare.index)); }},
        {"this process's window without a context", GetCurrentProcessId(), mine, WT_DEFBASE,
         [&] { SetForegroundWindow(mine); }},
        {"WM_CLOSE as the overlap message", ownerId, real.window, WM_CLOSE - WT_CTXOVERLAP_OFFSET,
         [&] { owner.command("front " + std::to_string(real.index)); }},
        {"WM_COMMAND as the packet message", ownerId, real.window, WM_COMMAND,
         [&] { owner.command("front " + std::to_string(real.index)); }},
        {"a base past the application range", ownerId, real.window, 0xFFF8,
         [&] { owner.command("front " + std::to_string(real.index)); }},
        {"a base the owner never gave", ownerId, real.window, 0x0500,
         [&] { owner.command("front " + std::to_string(real.index)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int slot = freeSlot();
        ASSERT_GE(slot, 0);
        const uint32_t forged = forge(slot, c.owner, c.window, c.msgBase, 1);
        WTOverlap(hctx(forged), TRUE);
        c.front();
        driver.stroke();
        WTOverlap(hctx(forged), FALSE);
        WTClose(hctx(forged));
        EXPECT_EQ(bystander.strays(), 0u);
        EXPECT_FALSE(anyStray(owner.messages(), bare.index));
        MSG msg;
        EXPECT_FALSE(PeekMessageW(&msg, mine, 0, 0, PM_REMOVE)) << "message " << msg.message;
    }
    // The real context still gets what it asked for.
    owner.command("front " + std::to_string(real.index));
    EXPECT_EQ(driver.stroke(), 2);
    bool packets = false;
    for (const std::string& m : owner.messages()) packets = packets || m.rfind("0 PACKET ", 0) == 0;
    EXPECT_TRUE(packets);
    DestroyWindow(mine);
}

// Whatever layout the record comes to hold, this process's reads write the
// packets of the layout it gave itself, and WTGet says so; packets of a
// context it neither opened nor set are not copied, as it has no layout of
// its own for them, though they are counted.
TEST(RecordTrust, ReadsWriteOnlyTheLayoutThisProcessGave) {
    HWND window = testWindow(L"own layout");
    LOGCONTEXTW lc{};
    lstrcpyW(lc.lcName, L"own layout");
    lc.lcMsgBase = WT_DEFBASE;
    lc.lcPktData = PK_X | PK_Y;
    const HCTX own = WTOpenW(window, &lc, TRUE);
    ASSERT_NE(own, nullptr);
    ContextRecord writer{};
    writer.handle = 77;
    writer.realCursor = 1;
    auto put = [&](uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            PenReport r{};
            r.x = 1000 + i;
            r.y = 2000 + i;
            putPacket(loopArray, writer, r, 1);
        }
    };
    auto forgeLayout = [&](uint32_t pktData) {
        ctxManager.withContext(handleOf(own), [&](ContextRecord& r) {
            r.logContext.lcPktData = pktData;
            r.packetSize = packetSizeOf(pktData);
        });
    };
    constexpr size_t guard = 64, maximum = 5;
    std::vector<unsigned char> buffer;
    int n = -7;
    const std::pair<const char*, std::function<int(uint8_t*)>> reads[] = {
        {"WTPacketsGet", [&](uint8_t* b) { return WTPacketsGet(own, maximum, b); }},
        {"WTPacketsPeek", [&](uint8_t* b) { return WTPacketsPeek(own, maximum, b); }},
        {"WTPacket", [&](uint8_t* b) {
             UINT oldest = 0, newest = 0;
             WTQueuePacketsEx(own, &oldest, &newest);
             return WTPacket(own, oldest + 2, b) ? 1 : 0;
         }},
        {"WTDataGet", [&](uint8_t* b) { return WTDataGet(own, 0, 0xFFFFFFFFu, maximum, b, &n) ? n : 0; }},
        {"WTDataPeek", [&](uint8_t* b) { return WTDataPeek(own, 0, 0xFFFFFFFFu, maximum, b, &n) ? n : 0; }},
    };
    const uint32_t forgedLayouts[] = {0x3FFF, 0xFFFFFFFFu, PK_CONTEXT | PK_ROTATION, 0};
    for (const uint32_t given : {static_cast<uint32_t>(PK_X | PK_Y), static_cast<uint32_t>(PK_SERIAL_NUMBER | PK_X | PK_Y)}) {
        if (given != lc.lcPktData) {
            lc.lcPktData = given;
            ASSERT_TRUE(WTSetW(own, &lc));
        }
        const size_t size = packetSizeOf(given);
        for (const uint32_t forged : forgedLayouts) {
            for (const auto& [what, read] : reads) {
                SCOPED_TRACE(std::string(what) + ", layout given " + std::to_string(given) + ", record says " +
                             std::to_string(forged));
                loopArray.clear();
                put(20);
                forgeLayout(forged);
                buffer.assign(guard + maximum * size + guard, 0xA5);
                n = -7;
                const int got = read(buffer.data() + guard);
                ASSERT_GE(got, 1);
                ASSERT_LE(static_cast<size_t>(got), maximum);
                for (size_t i = 0; i < buffer.size(); ++i) {
                    if (i >= guard && i < guard + got * size) continue;
                    ASSERT_EQ(buffer[i], 0xA5) << "byte " << static_cast<long>(i) - static_cast<long>(guard);
                }
                int32_t x = 0;
                std::memcpy(&x, buffer.data() + guard + size - 8, 4);
                EXPECT_GE(x, 1000);
                EXPECT_LT(x, 1020);
                LOGCONTEXTW seen{};
                ASSERT_TRUE(WTGetW(own, &seen));
                EXPECT_EQ(seen.lcPktData, given);
            }
        }
    }

    // Another process's context on top: counted, not copied.
    ContextOwner other;
    const OpenedContext theirs = other.open("theirs");
    ASSERT_NE(theirs.handle, 0u);
    loopArray.clear();
    put(4);
    buffer.assign(guard + 80 * 4 + guard, 0xA5);
    EXPECT_EQ(WTPacketsPeek(hctx(theirs.handle), 0, nullptr), 4);
    EXPECT_EQ(WTPacketsGet(hctx(theirs.handle), 4, buffer.data() + guard), 0);
    EXPECT_EQ(WTDataPeek(hctx(theirs.handle), 0, 0xFFFFFFFFu, 4, buffer.data() + guard, &n), 0);
    for (unsigned char byte : buffer) ASSERT_EQ(byte, 0xA5);
    EXPECT_EQ(WTPacketsPeek(hctx(theirs.handle), 0, nullptr), 4) << "nothing taken";
    WTClose(own);
    DestroyWindow(window);
}

// Records that cannot be right: found by no lookup, and put right by the next
// write to the table, which frees those whose owner cannot be right and
// leaves this process's context as it was.
TEST(RecordTrust, RecordsThatCannotBeRightAreSkippedAndRepaired) {
    HWND window = testWindow(L"records");
    LOGCONTEXTW lc{};
    lc.lcMsgBase = WT_DEFBASE;
    lc.lcPktData = PK_X | PK_Y;
    const HCTX own = WTOpenW(window, &lc, TRUE);
    ASSERT_NE(own, nullptr);
    // Started first, so the ended process's id is not reused for it.
    Bystander bystander;
    DWORD ended = 0;
    HWND endedWindow = nullptr;
    {
        ContextOwner gone;
        ended = gone.process().id();
        endedWindow = gone.window("gone").window;
        gone.process().writeLine("quit");
        ASSERT_EQ(gone.process().wait(), 0u);
    }
    const DWORD self = GetCurrentProcessId();
    // Each starts from a record that could be right (this process's window
    // and message base) and changes one thing.
    const struct {
        const char* what;
        std::function<void(ContextRecord&)> change;
        bool freed;  // else put back in its place and order
    } cases[] = {
        {"an index outside the table", [](ContextRecord& r) { r.slotIndex = 7; }, false},
        {"an order outside the table", [](ContextRecord& r) { r.overlapOrder = 0xFFFFFFFFu; }, false},
        {"an owner that has ended", [&](ContextRecord& r) {
             r.ownerProcessId = ended;
             r.ownerWindow = windowValue(endedWindow);
         }, true},
        {"a window of another process", [&](ContextRecord& r) { r.ownerWindow = windowValue(bystander.window); }, true},
        {"an owner without the library", [&](ContextRecord& r) {
             r.ownerProcessId = bystander.id;
             r.ownerWindow = windowValue(bystander.window);
         }, true},
        {"a message base below WM_USER", [](ContextRecord& r) { r.logContext.lcMsgBase = 0x10; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int slot = freeSlot();
        ASSERT_GE(slot, 0);
        const uint32_t forged = forge(slot, self, window, WT_DEFBASE, 1);
        ctxManager.withTable([&](ContextRegion& region) {
            region.table[slot].slotIndex = static_cast<uint32_t>(slot);
            c.change(region.table[slot]);
        });
        EXPECT_EQ(ctxManager.getContext(forged), nullptr);
        EXPECT_EQ(ctxManager.getOverlapOrder(forged), -1);
        EXPECT_EQ(WTQueueSizeGet(hctx(forged)), 0);
        EXPECT_EQ(ctxManager.getContextByWnd(window), ctxManager.getContext(handleOf(own)));
        EXPECT_TRUE(WTEnable(own, TRUE)) << "a write";
        const ContextRecord& left = ctxManager.region()->table[slot];
        EXPECT_EQ(left.slotIndex, static_cast<uint32_t>(slot));
        EXPECT_EQ(ctxManager.getOverlapOrder(handleOf(own)), 0);
        if (c.freed) {
            EXPECT_EQ(left.handle, 0u);
            EXPECT_EQ(left.ownerProcessId, 0u);
            EXPECT_EQ(left.overlapOrder, 3u);
        } else {
            const int32_t order = ctxManager.getOverlapOrder(forged);
            EXPECT_GE(order, 1) << "below this process's context";
            EXPECT_LE(order, 3);
            EXPECT_TRUE(WTClose(hctx(forged)));
        }
    }

    // The same handle twice: the first record answers, the second is freed.
    const int slot = freeSlot();
    forge(slot, self, window, WT_DEFBASE, 1);
    ctxManager.withTable([&](ContextRegion& region) { region.table[slot].handle = handleOf(own); });
    EXPECT_TRUE(WTEnable(own, TRUE));
    EXPECT_EQ(ctxManager.region()->table[slot].handle, 0u);
    EXPECT_EQ(ctxManager.getOverlapOrder(handleOf(own)), 0);
    EXPECT_TRUE(WTClose(own));
    DestroyWindow(window);
}

// A record left by a program that ended, naming the window of the program in
// front, does not take the pen from that program's own context.
TEST(RecordTrust, AnOrphanedRecordDoesNotTakeThePenFromTheProgramInFront) {
    // The program first, so the id of the one that ends is not reused for it.
    ContextOwner app;
    const OpenedContext real = app.open("front");
    ASSERT_NE(real.handle, 0u);
    DWORD ended = 0;
    {
        ContextOwner gone;
        ended = gone.process().id();
        gone.process().writeLine("quit");
        ASSERT_EQ(gone.process().wait(), 0u);
    }
    // The orphan takes the first record, the program's context the second.
    ctxManager.withTable([&](ContextRegion& region) {
        int at = 0;
        while (region.table[at].handle != real.handle) ++at;
        region.table[1] = region.table[at];
        region.table[1].slotIndex = 1;
        ContextRecord& orphan = region.table[0];
        orphan = region.table[1];
        orphan.slotIndex = 0;
        orphan.handle = ++region.lastHandle;
        orphan.ownerProcessId = ended;
        orphan.overlapOrder = 1;
        for (int i = 2; i < contextTableSize; ++i) {
            region.table[i].handle = 0;
            region.table[i].overlapOrder = 3;
            region.table[i].ownerProcessId = 0;
            region.table[i].ownerWindow = 0;
        }
    });
    app.command("front " + std::to_string(real.index));
    app.messages();
    Driver driver;
    EXPECT_EQ(driver.stroke(), 2);
    unsigned packets = 0;
    for (const std::string& m : app.messages()) {
        if (m.find("PACKET") == std::string::npos) continue;
        EXPECT_EQ(m.substr(m.rfind(' ') + 1), std::to_string(real.handle)) << m;
        ++packets;
    }
    EXPECT_EQ(packets, 4u) << "three reports and the time-out";
    EXPECT_EQ(ctxManager.getContextByWnd(real.window), &ctxManager.region()->table[1]);
}

// Another process may move the handle counter back. A handle this process
// still knows, for a context that was closed behind its back, is never given
// to a new context of its own: the program may go on reading with it, in
// the layout it gave the old one.
TEST(RecordTrust, AHandleThisProcessStillHoldsIsNotDrawnAgain) {
    HWND window = testWindow(L"handles");
    LOGCONTEXTW lc{};
    lc.lcMsgBase = WT_DEFBASE;
    lc.lcPktData = PK_X;
    const HCTX old = WTOpenW(window, &lc, TRUE);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(ctxManager.closeContext(handleOf(old)), 1) << "as another process closes it";
    ctxManager.withTable([&](ContextRegion& region) { region.lastHandle = handleOf(old) - 1; });
    lc.lcPktData = 0x3FFF;
    const HCTX fresh = WTOpenW(window, &lc, TRUE);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    LOGCONTEXTW seen{};
    EXPECT_FALSE(WTGetW(old, &seen)) << "the old handle names nothing";
    EXPECT_TRUE(WTClose(fresh));
    EXPECT_FALSE(WTClose(old));
    DestroyWindow(window);
}
