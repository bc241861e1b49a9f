/*
 * Exercises the table of context records that processes share, through the manager's lookups and
 * by reading and writing the region directly. Where a second process is needed, a helper adds a
 * context and prints its handle and window, which parse() turns into values to look up here.
 * Several tests write records by hand to create states that ordinary calls would not leave. The
 * last two compare reads made without the lock with lookups under it. Handles and slots are
 * expected as literal numbers, so a test needs the table in its starting state.
 */
#include "contexts/CtxManager.h"
#include "support/EnvironmentNotReady.h"
#include "support/Helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace WT;

namespace {

struct SeenContext {
    uint32_t handle;
    HWND window;
};

SeenContext parse(const std::string& line) {
    unsigned handle = 0;
    unsigned long window = 0;
    // A line that does not match leaves handle 0 and a null window, which the tests reject or fail
    // to find.
    std::sscanf(line.c_str(), "context %u %lu", &handle, &window);
    return {handle, reinterpret_cast<HWND>(static_cast<uintptr_t>(window))};
}

} // namespace

TEST(ContextTable, NewRegionHasInitialValues) {
    ContextRegion* region = ctxManager.region();
    ASSERT_NE(region, nullptr);
    // The counter holds the last handle given out, so the first one drawn is 2.
    EXPECT_EQ(region->lastHandle, 1u);
    EXPECT_EQ(region->tableLock, 0u);
    for (uint32_t i = 0; i < contextTableSize; ++i) {
        const ContextRecord& r = region->table[i];
        EXPECT_EQ(r.slotIndex, i);
        EXPECT_EQ(r.handle, 0u);
        EXPECT_EQ(r.overlapOrder, 3u);
        EXPECT_EQ(r.lastCursor, -1);
    }
}

TEST(ContextTable, HandlesCountFromTwoWhicheverProcessDrawsThem) {
    // The counter is shared: this process draws 2, the helper 3, and this process 4.
    EXPECT_EQ(ctxManager.nextHandle(), 2u);
    auto child = startHelper({L"add-context"});
    SeenContext seen = parse(child->waitFor("context"));
    EXPECT_EQ(seen.handle, 3u);
    EXPECT_EQ(ctxManager.nextHandle(), 4u);
}

TEST(ContextTable, AnotherProcessesContextIsFoundByHandleAndByWindow) {
    auto child = startHelper({L"add-context", L"first"});
    SeenContext seen = parse(child->waitFor("context"));
    ASSERT_NE(seen.handle, 0u);
    ContextRecord* byHandle = ctxManager.getContext(seen.handle);
    ASSERT_NE(byHandle, nullptr);
    EXPECT_EQ(byHandle->ownerProcessId, child->id());
    EXPECT_EQ(byHandle->window(), seen.window);
    EXPECT_EQ(ctxManager.getOverlapOrder(seen.handle), 0);
    ContextRecord* onTop = nullptr;
    // The record comes back through the second argument, so one call answers both whether the
    // context is on top and which record it is.
    EXPECT_TRUE(ctxManager.getContextOnTop(seen.handle, &onTop));
    EXPECT_EQ(onTop, byHandle);
    EXPECT_EQ(ctxManager.getContextByWnd(seen.window), byHandle);
    // Any window of the owning process finds the process's context.
    EXPECT_EQ(ctxManager.getContextByWnd(GetDesktopWindow()), nullptr);
}

// A record whose owner has ended answers no lookup, so it takes the pen from
// nobody, and the next write to the table frees it.
TEST(ContextTable, ContextOfAnEndedProcessIsSkippedAndFreedByTheNextWrite) {
    // Declared outside the block because the handle is needed after the helper has gone.
    SeenContext seen;
    {
        auto child = startHelper({L"add-context"});
        seen = parse(child->waitFor("context"));
        child->writeLine("quit");
        // The process must really have ended before the lookups below, since a living owner's
        // record would still be found.
        EXPECT_EQ(child->wait(), 0u);
    }
    const ContextRecord* left = nullptr;
    // The table is searched directly, because the manager's lookups no longer answer for this
    // record.
    for (const ContextRecord& r : ctxManager.region()->table)
        if (r.handle == seen.handle) left = &r;
    ASSERT_NE(left, nullptr) << "no process cleans up after one that ended";
    EXPECT_EQ(ctxManager.getOverlapOrder(seen.handle), -1);
    EXPECT_EQ(ctxManager.getContext(seen.handle), nullptr);
    // The close reports 0 because it does not find the handle, yet it still counts as a write to
    // the table and frees the record. The pointer `left` goes into the table itself and so shows
    // the change.
    EXPECT_EQ(ctxManager.closeContext(seen.handle), 0);
    EXPECT_EQ(left->handle, 0u);
    EXPECT_EQ(left->ownerProcessId, 0u);
    EXPECT_EQ(left->overlapOrder, 3u);
}

TEST(ContextTable, OnTopLookupStoresTheRecordOfALowerContext) {
    uint32_t handle = ctxManager.nextHandle();
    ContextRecord& r = ctxManager.region()->table[2];
    r.handle = handle;
    r.overlapOrder = 1;
    ContextRecord* found = nullptr;
    // The result and the stored record are separate answers: false means "not on top", and the
    // record is stored all the same.
    EXPECT_FALSE(ctxManager.getContextOnTop(handle, &found));
    EXPECT_EQ(found, &r);
}

TEST(ContextTable, BadLookupsFailCleanly) {
    struct Case {
        const char* what;
        uint32_t handle;
    } cases[] = {{"handle 0", 0}, {"unknown handle", 12345}, {"largest handle", 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ctxManager.getContext(c.handle), nullptr);
        EXPECT_EQ(ctxManager.getOverlapOrder(c.handle), -1);
        // An address no record can have, so any store into the pointer would be noticed, even one
        // of null.
        ContextRecord* untouched = reinterpret_cast<ContextRecord*>(1);
        EXPECT_FALSE(ctxManager.getContextOnTop(c.handle, &untouched));
        EXPECT_EQ(untouched, reinterpret_cast<ContextRecord*>(1));
        // The callback must not run for an unknown handle; if it did, FAIL would record it.
        EXPECT_FALSE(ctxManager.withContext(c.handle, [](ContextRecord&) { FAIL(); }));
    }
    EXPECT_EQ(ctxManager.getContextByWnd(nullptr), nullptr);
    EXPECT_EQ(ctxManager.getContextByWnd(reinterpret_cast<HWND>(0x7FFF1234)), nullptr);
}

TEST(ContextTable, CopyOfContextCutsTheNameTo39Units) {
    struct Case {
        size_t length;
        // The name field has 40 units, one of them for the terminator, so 39 is the longest name
        // kept whole and a name of 40 loses its last unit.
        size_t stored;
    } cases[] = {{0, 0}, {5, 5}, {39, 39}, {40, 39}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        LOGCONTEXTW source{}, copy;
        // Filled with a nonzero byte, so a terminator or field the copy does not write cannot pass
        // for a zero that was there already.
        std::memset(&copy, 0x55, sizeof copy);
        // With length 40 the source fills its field and has no terminator, so the copy has to stop
        // by count.
        for (size_t i = 0; i < c.length; ++i) source.lcName[i] = static_cast<WCHAR>(L'a' + i % 26);
        source.lcOptions = 7;
        source.lcSysSensY = 0x12345;
        CtxManager::copyLOGCONTEXT(source, copy);
        EXPECT_EQ(std::wstring(copy.lcName).size(), c.stored);
        EXPECT_EQ(copy.lcOptions, 7u);
        EXPECT_EQ(copy.lcSysSensY, 0x12345u);
    }
}

namespace {

// What a lookup under the lock answers for a handle: found, order, cursor.
struct Answer {
    bool found;
    uint32_t order;
    int32_t cursor;
    bool operator==(const Answer& o) const {
        // Two "not found" answers are equal whatever their order and cursor hold.
        return found == o.found && (!found || (order == o.order && cursor == o.cursor));
    }
};

Answer lockedAnswer(uint32_t handle, bool own) {
    // Stays "not found" unless the lookup runs the callback.
    Answer a{false, 0, 0};
    auto look = [&](ContextRecord& r) { a = {true, r.overlapOrder, r.lastCursor}; };
    if (own)
        ctxManager.withOwnContext(handle, look);
    else
        ctxManager.withContext(handle, look);
    return a;
}

Answer glanceAnswer(uint32_t handle, bool own) {
    ContextGlance g;
    if (!ctxManager.glance(handle, g, own)) return {false, 0, 0};
    return {true, g.overlapOrder, g.lastCursor};
}

// Returns the id of a helper that has ended. The context it added stays behind in the table,
// because an ending process does not clean up its record.
DWORD endedProcessId() {
    auto child = startHelper({L"add-context"});
    // Waits until the record has been added before telling the helper to quit.
    child->waitFor("context");
    const DWORD id = child->id();
    child->writeLine("quit");
    child->wait();
    return id;
}

} // namespace

// The reads look at a record without the lock while nobody holds it, and
// must answer as the lookup under the lock does.
TEST(ContextTable, AGlanceWithoutTheLockAnswersAsTheLockedLookup) {
    HWND window = windowOrNotReady(
        CreateWindowExW(0, L"STATIC", L"glance", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    // The ended helper's record is left in slot 0, so the cases below use slot 1.
    const DWORD ended = endedProcessId();
    struct Case {
        const char* what;
        uint32_t order;
        uint32_t slotIndex;  // 1 is the record's place
        bool endedOwner;
        bool inTable;
    } cases[] = {{"on top", 0, 1, false, true},
                 {"lower", 2, 1, false, true},
                 {"not in the table", 0, 1, false, false},
                 {"out of its place", 0, 3, false, true},
                 {"an order no table has", 7, 1, false, true},
                 {"its owner ended", 0, 1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContextRecord& r = ctxManager.region()->table[1];
        // A fresh handle for each case keeps an earlier case's handle from matching.
        const uint32_t handle = ctxManager.nextHandle();
        // For "not in the table" the handle is drawn but not stored, while the rest of the record
        // is filled in.
        r.handle = c.inTable ? handle : 0;
        r.ownerProcessId = c.endedOwner ? ended : GetCurrentProcessId();
        r.ownerWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
        r.slotIndex = c.slotIndex;
        r.overlapOrder = c.order;
        r.lastCursor = 5;
        r.logContext.lcMsgBase = WT_DEFBASE;
        // Each state is checked twice, for a lookup of any process's context and for one limited
        // to the caller's own.
        for (bool own : {false, true}) {
            SCOPED_TRACE(own ? "own" : "any");
            const Answer glanced = glanceAnswer(handle, own);
            EXPECT_EQ(glanced, lockedAnswer(handle, own));
        }
        // The record is put back to its free state for the next case. The slot index has to be set
        // again, because a blank record does not know its place.
        r = ContextRecord{};
        r.slotIndex = 1;
        r.overlapOrder = 3;
        r.lastCursor = -1;
    }
}

// A holder that died inside the table left the lock taken and the table
// half changed: a glance does not answer from it, but takes the lock over,
// which puts the table right first.
TEST(ContextTable, AGlanceDoesNotReadATableLeftHalfChanged) {
    HWND window = windowOrNotReady(
        CreateWindowExW(0, L"STATIC", L"glance", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    // Its context (left in record 0) is overwritten below.
    const DWORD ended = endedProcessId();
    uint32_t handles[2] = {};
    for (int i = 0; i < 2; ++i) {
        ContextRecord& r = ctxManager.region()->table[i];
        handles[i] = ctxManager.nextHandle();
        r.handle = handles[i];
        r.ownerProcessId = GetCurrentProcessId();
        r.ownerWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
        r.overlapOrder = 0;  // both on top: a raise cut short
        r.logContext.lcMsgBase = WT_DEFBASE;
    }
    // The lock word holds the id of the process that has the lock. An id whose process has ended
    // marks a lock nobody will release.
    ctxManager.region()->tableLock = ended;
    ContextGlance g;
    // The second record is asked for first because its order has to change, from 0 to 1. The first
    // record's 0 is right before and after the repair and would prove nothing.
    ASSERT_TRUE(ctxManager.glance(handles[1], g, true));
    EXPECT_EQ(g.overlapOrder, 1u) << "the order put right, in slot order";
    // The lock taken over from the dead holder must be released again after the lookup.
    EXPECT_EQ(ctxManager.region()->tableLock, 0u);
    ASSERT_TRUE(ctxManager.glance(handles[0], g, true));
    EXPECT_EQ(g.overlapOrder, 0u);
}
