// One run of each benchmark: it starts its processes, measures and prints
// its table. How fast the library is stays the benchmarks' own business;
// here only that they run to the end.
#include "support/ChildProcess.h"
#include "common/DriverFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace WT;

namespace {

class BenchSmoke : public ::testing::TestWithParam<const wchar_t*> {};

} // namespace

TEST_P(BenchSmoke, RunsToItsTable) {
    DriverFolderFiles files({L"wintab32.ini"});
    ChildProcess bench(L"wtbench.exe", {L"--smoke", GetParam()});
    ASSERT_TRUE(bench.started());
    std::vector<std::string> lines;
    for (std::string line = bench.readLine(100000); !line.empty(); line = bench.readLine(100000)) lines.push_back(line);
    EXPECT_EQ(bench.wait(), 0u);
    auto header =
        std::find(lines.begin(), lines.end(), "| path | library | floor (same run) | ratio | spread | goal | result |");
    ASSERT_NE(header, lines.end()) << "no table";
    size_t rows = 0;
    for (auto it = header + 2; it < lines.end() && it->rfind("| ", 0) == 0; ++it, ++rows)
        EXPECT_EQ(std::count(it->begin(), it->end(), '|'), 8) << *it;
    EXPECT_GE(rows, 1u) << "a table without a row";
}

INSTANTIATE_TEST_SUITE_P(EachBenchmark, BenchSmoke,
                         ::testing::Values(L"put", L"packets", L"latency", L"sustained", L"contention", L"handoff",
                                           L"logging", L"memory"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             std::wstring name = info.param;
                             return std::string(name.begin(), name.end());
                         });
