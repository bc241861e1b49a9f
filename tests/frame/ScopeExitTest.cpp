/*
 * Checks two scope guards by what they leave behind: a counter raised by the guard's action, and
 * the thread's last error. The table's lambdas each build a guard over a counter passed by
 * reference, which is compared once the lambda has returned. The keepers are nested to show that
 * each restores its own value.
 */
#include "frame/LastErrorKeeper.h"
#include "frame/ScopeExit.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <utility>

using namespace WT;

// The action runs once when the scope ends, at once on reset, never after
// release, and a moved guard hands its action on rather than running it.
TEST(ScopeExit, RunsItsActionOnceUnlessReleased) {
    const struct {
        const char* name;
        std::function<void(int&)> run;
        int runs;
    } cases[] = {
        {"end of scope", [](int& runs) { auto g = scopeExit([&] { ++runs; }); }, 1},
        {"reset runs it now",
         [](int& runs) {
             auto g = scopeExit([&] { ++runs; });
             g.reset();
             EXPECT_EQ(runs, 1);
             // Neither this second reset nor the destructor may run the action again.
             g.reset();
         },
         1},
        {"release", [](int& runs) { auto g = scopeExit([&] { ++runs; }); g.release(); }, 0},
        {"moved",
         [](int& runs) {
             auto g = scopeExit([&] { ++runs; });
             {
                 auto h = std::move(g);
                 EXPECT_EQ(runs, 0);
             }
             // h has ended and run the action; g, moved from, must add nothing when the lambda
             // ends.
             EXPECT_EQ(runs, 1);
         },
         1},
        {"thrown through",
         [](int& runs) {
             try {
                 auto g = scopeExit([&] { ++runs; });
                 throw 1;
             } catch (int) {
             }
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        c.run(runs);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST(LastErrorKeeper, PutsBackTheLastErrorOfItsConstruction) {
    SetLastError(11);
    {
        LastErrorKeeper outer;
        SetLastError(22);
        {
            LastErrorKeeper inner;
            EXPECT_EQ(inner.saved(), 22u);
            SetLastError(33);
        }
        // The inner keeper has replaced 33 with 22.
        EXPECT_EQ(GetLastError(), 22u);
    }
    EXPECT_EQ(GetLastError(), 11u);
}
