/*
 * Feeds hand-made samples to a PerformanceCounter and checks both the report text and what dump
 * does to performance.log. The fixture attaches the counter first and then sets its frequency to
 * 1000, so one tick counts as 0.001 seconds whatever the machine's clock does. Tests that touch
 * the real log path hold a DriverFolderFiles object for it meanwhile.
 */
#include "diag/PerformanceCounter.h"
#include "common/DriverFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <regex>

using namespace WT;

namespace {

PerformanceSample sample(const char* name, int64_t start, int64_t end, uint32_t processId = 4242) {
    PerformanceSample s{};
    s.processId = processId;
    // Copying one byte less than the array holds keeps the zero from the initialisation as
    // terminator, even for a name that is too long.
    std::strncpy(s.name, name, sizeof s.name - 1);
    s.start = start;
    s.end = end;
    return s;
}

// A counter whose clock ticks once per millisecond.
class MillisecondCounter : public ::testing::Test {
protected:
    MillisecondCounter() {
        counter.attach(true);
        counter.frequency = 1000.0;
    }
    ~MillisecondCounter() override { counter.detach(); }
    PerformanceCounter counter;
};

const std::wstring reportPath = driverFolderFile(L"performance.log");

} // namespace

// The three valid WTPacket() samples last 1, 2 and 3 ticks: total 0.006, average 0.002, maximum
// 0.003. The one from 300 to 297 counts in none of these figures.
TEST_F(MillisecondCounter, ReportTextOfAKnownRun) {
    counter.add(sample("WTPacket()", 100, 101));
    counter.add(sample("WTOpenW()", 0, 4));
    counter.add(sample("WTPacket()", 200, 202));
    counter.add(sample("WTPacket()", 300, 297)); // the clock went back: dropped
    counter.add(sample("WTPacket()", 400, 403));
    EXPECT_EQ(counter.reportText(4242, "2024-03-05 07:08:09", "Paint.exe"),
              "//{{BEGIN_PROCESS(pid=4242, pname=Paint.exe, time=2024-03-05 07:08:09)\n"
              "name=WTPacket(), times=3, total=0.006000, avg=0.002000, max=0.003000\n"
              "name=WTOpenW(), times=1, total=0.004000, avg=0.004000, max=0.004000\n"
              "//}}END_PROCESS\n\n");
}

// Exactly 10485760 bytes are still appended to; one byte more and the old content goes. The file
// has \r\n line ends where reportText gives \n.
TEST_F(MillisecondCounter, DumpAppendsOneBlockAndStartsAfreshAfterTenMebibytes) {
    DriverFolderFiles files({L"performance.log"});
    counter.add(sample("WTInfoT()", 0, 5));
    std::regex block(R"(//\{\{BEGIN_PROCESS\(pid=77, pname=wintab_tests\.exe, time=\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\)\r\n)"
                     R"(name=WTInfoT\(\), times=1, total=0\.005000, avg=0\.005000, max=0\.005000\r\n)"
                     R"(//\}\}END_PROCESS\r\n\r\n)");
    struct Case {
        size_t existing;
        bool kept;
    };
    for (Case c : {Case{0, true}, Case{10485760, true}, Case{10485761, false}}) {
        SCOPED_TRACE(c.existing);
        std::string old(c.existing, 'x');
        if (c.existing)
            writeFile(reportPath, old);
        else
            DeleteFileW(reportPath.c_str());
        // The same counter is dumped in each round and still reports times=1, so a dump does not
        // use up the samples. The block shows the pid passed here, not the 4242 stored in the
        // sample.
        counter.dump(77);
        std::string text = readFile(reportPath);
        size_t keptSize = c.kept ? c.existing : 0;
        ASSERT_GE(text.size(), keptSize);
        EXPECT_EQ(text.compare(0, keptSize, old, 0, keptSize), 0);
        EXPECT_TRUE(std::regex_match(text.substr(keptSize), block)) << text.substr(keptSize);
    }
}

TEST(PerformanceReport, NothingIsWrittenWhenOffOrWhenNoScopeEnded) {
    DriverFolderFiles files({L"performance.log"});
    PerformanceCounter off;
    off.attach(false);
    off.frequency = 1000.0;
    off.add(sample("WTPacket()", 0, 1)); // added by hand: the switch still rules the report
    off.dump(1);
    EXPECT_FALSE(fileExists(reportPath));
    off.detach();

    PerformanceCounter idle;
    idle.attach(true);
    // The existing content shows that an idle counter neither appends to the file nor replaces it.
    writeFile(reportPath, "earlier\n");
    idle.dump(1);
    EXPECT_EQ(readFile(reportPath), "earlier\n");
    idle.detach();
}
