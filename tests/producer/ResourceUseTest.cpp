// Long runs of the driver's puts: what the driver process holds after them is
// what it held before, so a driver that runs for days does not grow.
#include "common/DriverFolder.h"
#include "support/Helper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

using namespace WT;

namespace {

struct Measured {
    std::map<std::string, std::pair<unsigned long long, unsigned long long>> usage;
    unsigned long long puts = 0, stored = 0, milliseconds = 0;
};

// Reads the put-many lines up to its "puts" line; the timeout is per line.
Measured readPutMany(ChildProcess& driver, DWORD timeoutMs) {
    Measured m;
    for (;;) {
        std::string line = driver.readLine(timeoutMs);
        if (line.empty()) break;
        char what[32] = {};
        unsigned long long a = 0, b = 0;
        if (std::sscanf(line.c_str(), "usage %31s %llu %llu", what, &a, &b) == 3) m.usage[what] = {a, b};
        if (std::sscanf(line.c_str(), "puts %llu %llu %llu", &m.puts, &m.stored, &m.milliseconds) == 3) break;
    }
    return m;
}

} // namespace

// The pass-through algorithm with every diagnostic off, so that what is
// measured is the producer and the ring. A leak of a handle per put, or of a
// few bytes, would be far past the slack after this many puts; more puts would
// only outlast the test's time where a put costs a quarter of a millisecond of
// window-server requests. (Wine keeps no handle count and no private usage,
// so those two read 0; the open handles and the committed private regions are
// counted by the helper itself.)
TEST(ResourceUse, ManyPutsLeaveHandlesAndPrivateMemoryFlat) {
    DriverFolderFiles files({L"wintab32.ini"});
    writeFile(driverFolderFile(L"wintab32.ini"),
              "[log]\r\non=no\r\n[performance]\r\non=no\r\n[stroke]\r\non=no\r\nsave=no\r\n");
    struct Case {
        const char* what;
        unsigned long puts;
        bool self;
    } cases[] = {
        {"context of a foreground window of another process", 50000, false},
        {"the driver's own context, drained by itself", 50000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ChildProcess> app;
        if (!c.self) {
            app = startHelper({L"drain-app"});
            ASSERT_EQ(app->waitFor("opened").rfind("opened ", 0), 0u);
        }
        std::vector<std::wstring> args{L"put-many", std::to_wstring(c.puts)};
        if (c.self) args.push_back(L"self");
        ChildProcess driver(L"wthelper.exe", args);
        Measured m = readPutMany(driver, 50000);
        EXPECT_EQ(driver.wait(), 0u);
        ASSERT_EQ(m.puts, c.puts) << "the driver gave no result";
        EXPECT_EQ(m.stored, c.puts) << "puts that found no context on top";
        for (const char* what : {"handle-count", "open-handles", "private-usage", "committed-private"})
            ASSERT_EQ(m.usage.count(what), 1u) << what;
        EXPECT_LE(m.usage["handle-count"].second, m.usage["handle-count"].first + 4);
        EXPECT_LE(m.usage["open-handles"].second, m.usage["open-handles"].first + 4);
        EXPECT_LE(m.usage["private-usage"].second, m.usage["private-usage"].first + 64 * 1024);
        EXPECT_LE(m.usage["committed-private"].second, m.usage["committed-private"].first + 64 * 1024);
        if (app) {
            app->writeLine("quit");
            unsigned long long packets = 0, messages = 0;
            std::sscanf(app->waitFor("drained").c_str(), "drained %llu %llu", &packets, &messages);
            EXPECT_GT(packets, 0u) << "the application read no packet";
            EXPECT_EQ(app->wait(), 0u);
        }
        std::printf("[ usage    ] %s: %llu puts in %llu ms (%.1f us each); handles %llu -> %llu, open handles "
                    "%llu -> %llu, private usage %llu -> %llu, committed private %llu -> %llu\n",
                    c.self ? "self" : "other process", m.puts, m.milliseconds,
                    m.puts ? 1000.0 * static_cast<double>(m.milliseconds) / static_cast<double>(m.puts) : 0.0,
                    m.usage["handle-count"].first, m.usage["handle-count"].second, m.usage["open-handles"].first,
                    m.usage["open-handles"].second, m.usage["private-usage"].first, m.usage["private-usage"].second,
                    m.usage["committed-private"].first, m.usage["committed-private"].second);
    }
}
