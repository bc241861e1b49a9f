#include "frame/Globals.h"
#include "contexts/CtxManager.h"
#include "frame/UniqueHandle.h"
#include "shared/LoopArray.h"
#include "shared/SharedMapping.h"
#include "support/Helper.h"

#include <gtest/gtest.h>

#include <cstring>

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

// A region that cannot be mapped: the library still works and every
// operation on that region reports failure.
TEST(SharedMapping, UnmappableRegionsReportFailureEverywhere) {
    WT::UniqueHandle a(CreateMutexW(nullptr, FALSE, L"WTTest_SquatTable"));
    WT::UniqueHandle b(CreateMutexW(nullptr, FALSE, L"WTTest_SquatRing"));
    CtxManager table(L"WTTest_SquatTable");
    LoopArray ring(L"WTTest_SquatRing");
    EXPECT_FALSE(table.mapped());
    EXPECT_EQ(table.tabletInfo(), nullptr);
    EXPECT_EQ(table.nextHandle(), 0u);
    EXPECT_EQ(table.getContext(2), nullptr);
    EXPECT_EQ(table.getOverlapOrder(2), -1);
    EXPECT_FALSE(table.getContextOnTop(2));
    EXPECT_EQ(table.getContextByWnd(GetDesktopWindow()), nullptr);
    EXPECT_FALSE(table.withContext(2, [](ContextRecord&) {}));
    EXPECT_FALSE(ring.mapped());
    ring.clear();
    uint32_t r = 7, w = 7;
    EXPECT_FALSE(ring.counters(r, w));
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
