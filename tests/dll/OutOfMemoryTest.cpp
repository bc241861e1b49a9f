// No exception leaves an export: when memory runs out inside one, the call
// fails with its failure value and ERROR_NOT_ENOUGH_MEMORY, holds no lock
// and leaves no context behind, and the next call works.
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "delivery/PacketFunctions.h"
#include "diag/ExportBoundary.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceCounter.h"
#include "info/WTInfo.h"
#include "producer/DriverExports.h"
#include "shared/LoopArray.h"
#include "support/FailingAllocation.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace WT;

namespace {

// Walks the shared table inside withTable and counts the records with a nonzero handle and this
// process's id, so contexts of other processes don't disturb a comparison of two counts.
unsigned contextsOfThisProcess() {
    unsigned count = 0;
    ctxManager.withTable([&](ContextRegion& table) {
        for (const ContextRecord& record : table.table)
            if (record.handle != 0 && record.ownerProcessId == GetCurrentProcessId()) ++count;
    });
    return count;
}

// Reads both lock words without taking the locks, so the check itself can't hang on a lock that a
// failed call left held. Zero in both means free.
bool locksFree() { return ctxManager.region()->tableLock == 0 && loopArray.region()->ringLock == 0; }

// What an export call needs to allocate as it does in the field: a
// foreground window with a long title owning a context with a long name,
// the driver set up for a tablet whose model number has ten digits, and the
// log and the performance counters on.
class ExportsWithoutMemory : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ctxManager.mapped() && loopArray.mapped());
        window_ = testWindow(L"out of memory: the window of a painting program", L"WTOutOfMemoryWindow");
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        lstrcpyW(wide_.lcName, L"a context with a long name");
        wide_.lcOptions = CXO_MESSAGES;
        wide_.lcMsgBase = WT_DEFBASE;
        wide_.lcPktData = PK_SERIAL_NUMBER | PK_X | PK_Y;
        std::strcpy(ansi_.lcName, "an ANSI context with a long name");
        // Copies LC_FIELDS_SIZE bytes starting at lcOptions. The name in front is left out because
        // its characters differ in width between the two structures. The wide fields must be
        // filled in before this line, or the ANSI context gets zeros.
        std::memcpy(&ansi_.lcOptions, &wide_.lcOptions, LC_FIELDS_SIZE);
        context_ = WTOpenW(window_, &wide_, TRUE);
        ASSERT_NE(context_, nullptr);
        info_.deviceId = 4000000001u;
        info_.maxX = info_.maxY = 10000;
        info_.maxPressure = 1023;
        ASSERT_TRUE(qx_wintab_Init(&info_, cursorState_));
        report_.x = report_.y = 500;
        report_.pressure = 300;
        logWasOn_ = logOn;
        logOn = true;
        performanceCounter.attach(true);
    }

    void TearDown() override {
        performanceCounter.on = false;
        performanceCounter.detach();
        logOn = logWasOn_;
        qx_wintab_Uninit();
        // TearDown also runs when an assertion in SetUp has failed, so there may be no context to
        // close.
        if (context_) WTClose(context_);
    }

    HWND window_ = nullptr;
    HCTX context_ = nullptr;
    LOGCONTEXTW wide_{};
    LOGCONTEXTA ansi_{};
    TabletInfo info_{};
    unsigned char cursorState_[64] = {};
    PenReport report_{};
    bool logWasOn_ = false;
};

// One row of the table in EveryKindFailsCleanly: the call with its result widened to intptr_t, and
// the value that result has when the call fails.
struct ExportCase {
    const char* name;
    std::function<intptr_t()> call;
    intptr_t failure;
    bool needsMemory;  // its own work allocates, not only its diagnostics
    // Gets the result of every round, failed ones included, so an undo that closes something must
    // accept the failure value. By default it does nothing.
    std::function<void(intptr_t)> undo = [](intptr_t) {};
};

intptr_t value(HANDLE h) { return reinterpret_cast<intptr_t>(h); }

// A call that returns nothing reports failure through the last error only.
intptr_t voidCall(const std::function<void()>& call) {
    // The caller must clear the last error first, or an old ERROR_NOT_ENOUGH_MEMORY would count as
    // a failure of this call. The 0 returned matches the failure value in the table's rows for
    // such exports.
    call();
    return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? 0 : 1;
}

} // namespace

TEST(ExportBoundary, WhatABodyThrowsBecomesTheFailureValueAndALastError) {
    struct Case {
        const char* what;
        std::function<int()> body;
        int result;
        DWORD error;
    } cases[] = {
        {"nothing thrown", [] { return 7; }, 7, 12345},
        {"out of memory", []() -> int { throw std::bad_alloc(); }, -1, ERROR_NOT_ENOUGH_MEMORY},
        {"a standard exception", []() -> int { throw std::length_error("too long"); }, -1, ERROR_INTERNAL_ERROR},
        {"anything else", []() -> int { throw 42; }, -1, ERROR_INTERNAL_ERROR},
    };
    for (const Case& c : cases) {
        // An arbitrary value that the row with no exception must find unchanged: a body that
        // returns normally leaves the last error alone.
        SetLastError(12345);
        EXPECT_EQ(exportBoundary("test", -1, c.body), c.result) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // The last row left ERROR_INTERNAL_ERROR behind; clearing it means the value checked below
    // comes from this call. This form takes no failure value, so the last error is the only sign.
    SetLastError(0);
    exportBoundary("test", [] { throw std::bad_alloc(); });
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << "an export that returns nothing";
}

// Repeats each export with one more allocation allowed per round until none is refused. A call
// that allocates twice is refused with 0 and 1 allowed and finishes with 2, so each of its
// allocations is the first to fail once.
TEST_F(ExportsWithoutMemory, EveryKindFailsCleanly) {
    wchar_t wideText[64] = {};
    char ansiText[64] = {};
    // Room for the 64 packets asked for below: with a serial number, x and y a packet takes 12
    // bytes, 768 in all, well within these 4096.
    std::vector<unsigned char> packets(64 * 64);
    UINT oldest = 0, newest = 0;
    int copied = 0;
    char moduleA[] = "C:\\Program Files\\Paint\\tablet hooks.dll", procedure[] = "TabletHookProcedure";
    wchar_t moduleW[] = L"C:\\Program Files\\Paint\\tablet hooks.dll";
    // Closes what a successful open returned; a failed round passes 0 and there is nothing to
    // close.
    auto closeOpened = [](intptr_t result) {
        if (result) WTClose(reinterpret_cast<HCTX>(result));
    };
    const ExportCase cases[] = {
        {"WTInfoA", [&] { return intptr_t(WTInfoA(WTI_DEVICES, DVC_NAME, ansiText)); }, 0, true},
        {"WTInfoW", [&] { return intptr_t(WTInfoW(WTI_DEVICES, DVC_NAME, wideText)); }, 0, false},
        {"WTOpenW", [&] { return value(WTOpenW(window_, &wide_, TRUE)); }, 0, true, closeOpened},
        {"WTOpenA", [&] { return value(WTOpenA(window_, &ansi_, TRUE)); }, 0, true, closeOpened},
        {"WTGetW", [&] { return intptr_t(WTGetW(context_, &wide_)); }, FALSE, true},
        {"WTGetA", [&] { return intptr_t(WTGetA(context_, &ansi_)); }, FALSE, true},
        {"WTSetW", [&] { return intptr_t(WTSetW(context_, &wide_)); }, FALSE, true},
        {"WTSetA", [&] { return intptr_t(WTSetA(context_, &ansi_)); }, FALSE, true},
        {"WTEnable", [&] { return intptr_t(WTEnable(context_, TRUE)); }, FALSE, false},
        {"WTOverlap", [&] { return intptr_t(WTOverlap(context_, TRUE)); }, FALSE, false},
        {"WTPacketsGet", [&] { return intptr_t(WTPacketsGet(context_, 64, packets.data())); }, 0, false},
        {"WTPacketsPeek", [&] { return intptr_t(WTPacketsPeek(context_, 64, packets.data())); }, 0, false},
        {"WTDataPeek", [&] { return intptr_t(WTDataPeek(context_, 0, 0xFFFF, 64, packets.data(), &copied)); }, 0,
         false},
        {"WTQueuePacketsEx", [&] { return intptr_t(WTQueuePacketsEx(context_, &oldest, &newest)); }, FALSE, false},
        {"WTQueueSizeGet", [&] { return intptr_t(WTQueueSizeGet(context_)); }, 0, false},
        {"WTMgrOpen", [&] { return value(WTMgrOpen(window_, WT_DEFBASE)); }, 0, false},
        // The A forms write their names' bytes as they are: nothing to convert.
        {"WTMgrConfigReplaceExA", [&] { return intptr_t(WTMgrConfigReplaceExA(nullptr, TRUE, moduleA, procedure)); },
         FALSE, false},
        {"WTMgrConfigReplaceExW", [&] { return intptr_t(WTMgrConfigReplaceExW(nullptr, TRUE, moduleW, procedure)); },
         FALSE, true},
        {"WTMgrPacketHookExA", [&] { return value(WTMgrPacketHookExA(nullptr, 0, moduleA, procedure)); }, 0, false},
        {"WTMgrPacketHookExW", [&] { return value(WTMgrPacketHookExW(nullptr, 0, moduleW, procedure)); }, 0, true},
        {"qx_wintab_Init", [&] { return intptr_t(qx_wintab_Init(&info_, cursorState_)); }, FALSE, false},
        {"qx_wintab_SetTabletInfo", [&] { return voidCall([&] { qx_wintab_SetTabletInfo(&info_); }); }, 0, false},
        {"qx_wintab_IsControlCursor", [&] { return intptr_t(qx_wintab_IsControlCursor()); }, FALSE, false},
        {"qx_wintab_Put", [&] { return intptr_t(qx_wintab_Put(&report_)); }, 0, true},
        {"qx_wintab_OnTimeout", [&] { return voidCall([&] { qx_wintab_OnTimeout(0); }); }, 0, false},
    };
    for (const ExportCase& c : cases) {
        const unsigned contextsBefore = contextsOfThisProcess();
        bool failedForMemory = false, finished = false;
        // Memory runs out after 0, 1, 2, ... allocations, until the call
        // needs no more than it is given.
        for (unsigned allowed = 0; allowed < 100 && !finished; ++allowed) {
            intptr_t result = 0;
            DWORD error = 0;
            {
                // The limit covers this block only, because the expectations and the undo below
                // may allocate themselves. The last error is read right after the call, before
                // anything else can change it. An allocation refused to the log or the counters
                // counts in refused() too, so the rounds go on even if the call itself succeeded.
                FailingAllocation memory(allowed);
                SetLastError(0);
                result = c.call();
                error = GetLastError();
                finished = memory.refused() == 0;
            }
            // The result alone doesn't tell: WTPacketsGet also gives 0 when no packets are
            // waiting. Only together with the last error does it mean that memory ran out.
            const bool memoryFailure = result == c.failure && error == ERROR_NOT_ENOUGH_MEMORY;
            EXPECT_FALSE(finished && memoryFailure) << c.name << " failed with memory to spare";
            // The reverse direction: a call that reports ERROR_NOT_ENOUGH_MEMORY must also return
            // its failure value, never a success.
            EXPECT_TRUE(memoryFailure || error != ERROR_NOT_ENOUGH_MEMORY)
                << c.name << " gave " << result << " and said it was out of memory";
            failedForMemory = failedForMemory || memoryFailure;
            // Checked before the undo, so it shows the state the export itself left.
            EXPECT_TRUE(locksFree()) << c.name << " left a lock held after " << allowed << " allocations";
            c.undo(result);
            // Checked after the undo, which has closed a context opened successfully. A higher
            // count now means a failed open left its record in the table.
            EXPECT_EQ(contextsOfThisProcess(), contextsBefore) << c.name << " left a context behind";
        }
        EXPECT_TRUE(finished) << c.name << " never finished";
        // Works both ways: a row marked false must not have failed in any round, even while its
        // diagnostics were refused memory, and a row marked true must have failed at least once.
        EXPECT_EQ(failedForMemory, c.needsMemory) << c.name;
    }
}

// A timed scope ends in a destructor, where an exception would end the
// process: a sample that finds no memory for its record is dropped.
TEST(OutOfMemory, APerformanceSampleThatFindsNoMemoryIsDropped) {
    PerformanceCounter counter;
    counter.attach(true);
    PerformanceSample sample{};
    sample.processId = GetCurrentProcessId();
    std::strcpy(sample.name, "WTPacketsGet()");
    sample.end = 1;
    {
        // No allocation is allowed, so the first one add makes is refused. Exactly one refusal
        // shows that it gives up without trying again.
        FailingAllocation memory(0);
        EXPECT_NO_THROW(counter.add(sample));
        EXPECT_EQ(memory.refused(), 1u);
    }
    EXPECT_TRUE(counter.snapshot().empty());
    // The same sample is kept once memory is back, so the dropped one left the counter usable.
    counter.add(sample);
    EXPECT_EQ(counter.snapshot().size(), 1u);
    counter.detach();
}
