#include "contexts/CtxManager.h"
#include "delivery/PacketReader.h"
#include "frame/UniqueHandle.h"
#include "shared/LockRegistry.h"
#include "shared/LoopArray.h"
#include "shared/SharedMapping.h"
#include "support/Helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

TEST(SharedMapping, OpeningAnExistingNameKeepsItsContents) {
    SharedMapping first;
    bool created = false;
    auto* view = static_cast<char*>(first.open(L"WTTest_Mapping", 64, &created));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(view[10], 0); // new memory reads as zero
    std::strcpy(view, "kept");

    SharedMapping second;
    created = true;
    auto* again = static_cast<char*>(second.open(L"WTTest_Mapping", 64, &created));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(created);
    EXPECT_STREQ(again, "kept");
}

TEST(SharedMapping, SecondOpenOfOneObjectReturnsNullAndKeepsTheView) {
    SharedMapping mapping;
    void* view = mapping.open(L"WTTest_Mapping2", 64);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(mapping.open(L"WTTest_Mapping3", 64), nullptr);
    EXPECT_EQ(mapping.view(), view);
}

TEST(SharedMapping, FailureLeavesCreatedUntouchedAndNoView) {
    // A name held by another kind of object cannot become a mapping.
    WT::UniqueHandle squatter(CreateMutexW(nullptr, FALSE, L"WTTest_Squatted"));
    ASSERT_TRUE(squatter);
    SharedMapping mapping;
    bool created = false;
    EXPECT_EQ(mapping.open(L"WTTest_Squatted", 64, &created), nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(mapping.view(), nullptr);
}

namespace {

// What another process may have left under a region's name before us.
struct Squatter {
    const char* what;
    std::function<HANDLE(const wchar_t*)> make;
    bool tableMaps;  // a table of 1252 bytes still fits the object
};

const Squatter squatters[] = {
    {"a mutex", [](const wchar_t* name) { return CreateMutexW(nullptr, FALSE, name); }, false},
    {"a 4096-byte section",
     [](const wchar_t* name) {
         return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, 4096, name);
     },
     true},
    {"a section of reserved memory",
     [](const wchar_t* name) {
         return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_RESERVE, 0, 65536, name);
     },
     false},
};

} // namespace

// A region that cannot be mapped, whatever another process left under its
// name: nothing faults, and every operation on that region reports failure.
TEST(SharedMapping, UnmappableRegionsReportFailureEverywhere) {
    for (const Squatter& squatter : squatters) {
        SCOPED_TRACE(squatter.what);
        WT::UniqueHandle a(squatter.make(L"WTTest_SquatTable"));
        WT::UniqueHandle b(squatter.make(L"WTTest_SquatRing"));
        ASSERT_TRUE(a && b);
        CtxManager table(L"WTTest_SquatTable");
        LoopArray ring(L"WTTest_SquatRing");
        EXPECT_EQ(table.mapped(), squatter.tableMaps);
        if (!table.mapped()) {
            EXPECT_EQ(table.tabletInfo(), nullptr);
            EXPECT_EQ(table.tableLock(), nullptr);
            EXPECT_EQ(table.nextHandle(), 0u);
            EXPECT_EQ(table.getContext(2), nullptr);
            EXPECT_EQ(table.getOverlapOrder(2), -1);
            EXPECT_FALSE(table.getContextOnTop(2));
            EXPECT_EQ(table.getContextByWnd(GetDesktopWindow()), nullptr);
            EXPECT_FALSE(table.withContext(2, [](ContextRecord&) {}));
        }
        EXPECT_FALSE(ring.mapped());
        EXPECT_EQ(ring.ringLock(), nullptr);
        ring.clear();
        uint32_t r = 7, w = 7;
        EXPECT_FALSE(ring.counters(r, w));
        EXPECT_EQ(ring.queued(), 0u);
        unsigned char out[80];
        EXPECT_EQ(getPackets(ring, static_cast<ReadingContext*>(nullptr), 10, out, ReadMode::get), 0u);
    }
}

// The crash filter frees only words it can write: a word in memory that is
// gone or read-only is never registered.
TEST(SharedMapping, OnlyWritableLockWordsAreRegistered) {
    auto* page = static_cast<LockWord*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(page, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(const_cast<uint32_t*>(page), 4096, PAGE_READONLY, &old));
    EXPECT_FALSE(registerLock(page));
    EXPECT_EQ(WT::registeredLockCount(page), 0u);
    VirtualFree(const_cast<uint32_t*>(page), 0, MEM_RELEASE);
    EXPECT_FALSE(registerLock(page));
    LockWord word = 0;
    EXPECT_TRUE(registerLock(&word));
    EXPECT_EQ(WT::registeredLockCount(&word), 1u);
    unregisterLock(&word);
}

// A process frozen while it holds the set-up guard (a crash on another of its
// threads, held by a debugger) does not hold up programs that load the
// library while the regions are set up.
TEST(SharedMapping, LoadDoesNotWaitForAFrozenSetUpHolder) {
    ASSERT_TRUE(ctxManager.mapped() && loopArray.mapped());
    auto holder = WT::startHelper({L"hold-set-up"});
    ASSERT_FALSE(holder->waitFor("holding").empty());
    WT::ChildProcess loader(L"wtloader.exe", {L"use"});
    // Each region waited for the guard's whole time-out before.
    EXPECT_EQ(loader.waitFor("works", 5000), "works 12");
    EXPECT_EQ(loader.wait(), 0u);
    holder->writeLine("quit");
    EXPECT_EQ(holder->wait(), 0u);
}
