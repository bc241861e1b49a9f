/*
 * Tests the generic owner with plain integers in place of handles. The fake close appends each
 * value to a shared list, so a test can compare which values were closed, how often and in what
 * order. It also spoils the last error, which shows whether the owner restores it. The fixture and
 * the case loop clear the list, as it outlives each test.
 */
#include "frame/UniqueResource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using namespace WT;

namespace {

// Values closed by the fake resource, in order; its close clobbers the last
// error as a failing CloseHandle would.
std::vector<int> closedValues;

struct CountedTraits {
    using Value = int;
    // Only -1 means empty; any other integer, 0 included, would be owned and closed.
    static int invalid() noexcept { return -1; }
    static void close(int value) noexcept {
        closedValues.push_back(value);
        SetLastError(ERROR_INVALID_HANDLE);
    }
};
using Counted = UniqueResource<CountedTraits>;

class CountedClose : public ::testing::Test {
protected:
    CountedClose() { closedValues.clear(); }
};

} // namespace

// Whatever way a value leaves its owner, it is closed exactly once, or not
// at all when the caller took it with release.
TEST_F(CountedClose, EachValueIsClosedOnceWhicheverWayItLeaves) {
    using Values = std::vector<int>;
    const struct {
        const char* name;
        std::function<void()> run;
        // Expected after run returns, so it includes what the destructors close. In the swap case
        // a holds 2 after the swap and closes it by reset, then b closes 1 at its end: 2, 1.
        Values closed;
    } cases[] = {
        {"end of life", [] { Counted a(1); }, {1}},
        {"default owns nothing", [] { Counted a; }, {}},
        {"the invalid value owns nothing", [] { Counted a(-1); a.reset(); }, {}},
        {"reset closes at once",
         [] {
             Counted a(1);
             a.reset();
             EXPECT_EQ(closedValues, Values{1});
             EXPECT_FALSE(a);
             // A second reset must add nothing to the list.
             a.reset();
         },
         {1}},
        {"reset to another value", [] { Counted a(1); a.reset(2); }, {1, 2}},
        {"reset to the value held", [] { Counted a(1); a.reset(a.get()); }, {1}},
        {"release hands it over",
         [] {
             Counted a(1);
             EXPECT_EQ(a.release(), 1);
             EXPECT_FALSE(a);
         },
         {}},
        {"move construction",
         [] {
             Counted a(1);
             Counted b(std::move(a));
             EXPECT_FALSE(a);
             EXPECT_EQ(b.get(), 1);
         },
         {1}},
        {"move assignment over a held value",
         [] {
             Counted a(1), b(2);
             b = std::move(a);
             // The value held by the target is closed during the assignment, not at the end of its
             // life.
             EXPECT_EQ(closedValues, Values{2});
             EXPECT_EQ(b.get(), 1);
         },
         {2, 1}},
        {"self move assignment",
         [] {
             Counted a(1);
             Counted& same = a;
             // Closing the held value before checking for self assignment would lose 1 here and
             // leave a closed value in a.
             a = std::move(same);
             EXPECT_EQ(a.get(), 1);
         },
         {1}},
        {"put closes first",
         [] {
             Counted a(1);
             *a.put() = 3;
             // The old value is closed before the new one is written, so 3 follows only when a
             // ends.
             EXPECT_EQ(closedValues, Values{1});
         },
         {1, 3}},
        {"swap", [] { Counted a(1), b(2); a.swap(b); a.reset(); }, {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closedValues.clear();
        c.run();
        EXPECT_EQ(closedValues, c.closed);
    }
}

// Cleanup never changes what the caller reads from GetLastError, even when
// the close itself fails.
TEST_F(CountedClose, CleanupKeepsTheCallersLastError) {
    const DWORD callers = 0xC0FFEE;
    SetLastError(callers);
    {
        Counted a(1), b(2);
        // Closes 1. The move below closes 2 and leaves 3 in b, c closes 4 by its reset, and b
        // closes 3 at the end of the block: 1, 2, 4, 3.
        a.reset(3);
        b = std::move(a);
        Counted c;
        *c.put() = 4;
        c.reset();
        EXPECT_EQ(GetLastError(), callers);
    }
    EXPECT_EQ(closedValues, (std::vector<int>{1, 2, 4, 3}));
    // Checked again outside the block, because the destructors have run a close since the check
    // inside.
    EXPECT_EQ(GetLastError(), callers);
}
