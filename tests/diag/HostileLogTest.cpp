// The plain Log writer under lines it cannot hold, texts that look like
// formats and many threads at once: every call gives one whole line.
#include "diag/Log.h"
#include "common/DriverFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace WT;

namespace {

// The Log file of this process, kept aside for the test.
class HostileLog : public ::testing::Test {
protected:
    HostileLog() : files_({Log::fileName().substr(std::wstring(L"C:\\Vorna Tablet\\").size())}) {}

    // The text of each line, behind its time and thread prefix; a line that
    // does not have the prefix is kept whole with a "!" in front.
    std::vector<std::pair<unsigned long, std::string>> lines() {
        std::vector<std::pair<unsigned long, std::string>> out;
        std::istringstream in(readFile(Log::fileName()));
        std::regex prefix(R"(\ttime:[0-9a-f]{8}, thread:([0-9a-f]{8}):  (.*)\r)");
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_match(line, m, prefix))
                out.push_back({std::stoul(m[1].str(), nullptr, 16), m[2].str()});
            else
                out.push_back({0, "!" + line});
        }
        return out;
    }

    DriverFolderFiles files_;
};

} // namespace

// What does not fit the line buffer is cut, the line feed always kept; a
// text is never read as a format a second time.
TEST_F(HostileLog, LongLinesAreCutAndPercentSignsAreWrittenLiterally) {
    const std::wstring huge(5000, L'a');
    {
        Log log;
        log.switchOn();
        log.write(L"%s", huge.c_str());
        log.write(L"%s", L"100% done %s %d %n %%");
        log.write(L"50%% and %d%%", 7);
        log.write(L"%s|%s", huge.c_str(), huge.c_str());
        log.write(L"%s", L"");
        log.write(L"%s", L"module \u540d\u524d.dll");
        log.write(L"last");
        // The same for ANSI text, which is written as its bytes.
        log.writeAnsi("%s", std::string(5000, 'b').c_str());
        log.writeAnsi("%s", "100% done %s %d %n %%");
        log.writeAnsi("caf\xe9 %d%%", 9);
    }
    auto written = lines();
    // The prefix takes 34 of the 1024 units and the line end 2.
    const std::string cut(1024 - 34 - 2, 'a');
    std::vector<std::string> expected = {cut,           "100% done %s %d %n %%", "50% and 7%", cut, "", "module ??.dll",
                                         "last",        std::string(1024 - 34 - 2, 'b'), "100% done %s %d %n %%",
                                         "caf\xe9 9%"};
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(written[i].first, GetCurrentThreadId());
        EXPECT_EQ(written[i].second, expected[i]);
    }
}

// Sixteen threads writing at once: each line whole, with its own thread's
// prefix, and each thread's lines in the order it wrote them.
TEST_F(HostileLog, ConcurrentWritersNeverMixLines) {
    constexpr int threads = 16, perThread = 300;
    std::map<int, unsigned long> threadIds;
    {
        Log log;
        log.switchOn();
        std::vector<std::thread> writers;
        std::vector<unsigned long> ids(threads);
        for (int t = 0; t < threads; ++t)
            writers.emplace_back([&log, &ids, t] {
                ids[t] = GetCurrentThreadId();
                std::wstring padding(40 + 37 * t % 500, static_cast<wchar_t>(L'a' + t));
                for (int i = 0; i < perThread; ++i) log.write(L"writer %d line %d %s end", t, i, padding.c_str());
            });
        for (auto& w : writers) w.join();
        for (int t = 0; t < threads; ++t) threadIds[t] = ids[t];
    }
    auto written = lines();
    ASSERT_EQ(written.size(), static_cast<size_t>(threads * perThread));
    std::vector<int> next(threads, 0);
    std::regex shape(R"(writer (\d+) line (\d+) ([a-p]+) end)");
    for (const auto& [thread, text] : written) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
        int t = std::stoi(m[1].str());
        ASSERT_LT(t, threads);
        EXPECT_EQ(thread, threadIds[t]) << text;
        EXPECT_EQ(std::stoi(m[2].str()), next[t]++) << text;
        EXPECT_EQ(m[3].str(), std::string(40 + 37 * t % 500, static_cast<char>('a' + t))) << text;
    }
    for (int t = 0; t < threads; ++t) EXPECT_EQ(next[t], perThread) << t;
}
