#include "contexts/CtxManager.h"
#include "shared/LockGate.h"
#include "shared/LockRegistry.h"
#include "shared/LoopArray.h"
#include "support/Helper.h"
#include "support/TestRegion.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace WT;

namespace {

unsigned long idIn(const std::string& line) { return line.empty() ? 0 : std::stoul(line.substr(line.find(' ') + 1)); }

} // namespace

// A process that crashes while holding a lock frees it through its filter;
// for the library's own locks too.
TEST(CrossProcessLock, CrashWhileHoldingFreesTheLock) {
    TestRegion region;
    for (const wchar_t* which : {L"test", L"table", L"ring"}) {
        SCOPED_TRACE(testing::Message() << "lock " << static_cast<char>(which[0]) << static_cast<char>(which[1]));
        LockWord* word = region.lock();
        if (std::wstring(which) == L"table") word = ctxManager.tableLock();
        if (std::wstring(which) == L"ring") word = loopArray.ringLock();
        auto child = startHelper({L"crash-holding", which});
        std::string line = child->waitFor("holding");
        ASSERT_FALSE(line.empty());
        EXPECT_NE(child->wait(20000), STILL_ACTIVE);
        EXPECT_EQ(*word, 0u);
        LockGuard taken(word); // and it can be taken again
    }
}

TEST(CrossProcessLock, HolderTerminatedFromOutsideIsRecoveredWithinASecond) {
    TestRegion region;
    auto child = startHelper({L"hold"});
    ASSERT_FALSE(child->waitFor("holding").empty());
    ASSERT_NE(*region.lock(), 0u);
    child->terminate();
    ULONGLONG start = GetTickCount64();
    acquireLock(region.lock());
    ULONGLONG took = GetTickCount64() - start;
    EXPECT_EQ(*region.lock(), GetCurrentProcessId());
    releaseLock(region.lock());
    EXPECT_LT(took, 1000u);
}

TEST(CrossProcessLock, WaiterKeepsWaitingForALiveHolder) {
    TestRegion region;
    auto child = startHelper({L"hold"});
    std::string line = child->waitFor("holding");
    ASSERT_FALSE(line.empty());
    DWORD holder = idIn(line);
    // A live holder is never taken over, however long it holds.
    EXPECT_FALSE(lockHolderIsGone(holder));
    Sleep(300);
    EXPECT_EQ(*region.lock(), holder);
    child->writeLine("quit");
    ULONGLONG start = GetTickCount64();
    acquireLock(region.lock());
    EXPECT_LT(GetTickCount64() - start, 5000u);
    releaseLock(region.lock());
    EXPECT_EQ(child->waitFor("released"), "released");
}

// Ids are reused: the process named in a word holds it only if it is one of
// ours; one that never loaded the library cannot have taken it.
TEST(CrossProcessLock, HolderIsJudgedByWhetherItLoadedTheLibrary) {
    EXPECT_FALSE(lockHolderIsGone(GetCurrentProcessId()));
    ChildProcess child(L"wtloader.exe", {L"stay"});
    const DWORD id = idIn(child.waitFor("pid"));
    ASSERT_EQ(id, child.id());
    EXPECT_TRUE(lockHolderIsGone(id));
    child.writeLine("load");
    ASSERT_EQ(child.waitFor("loaded"), "loaded");
    EXPECT_FALSE(lockHolderIsGone(id));
    child.writeLine("unload");
    ASSERT_EQ(child.waitFor("unloaded"), "unloaded");
    EXPECT_TRUE(lockHolderIsGone(id));
    // An ended process is gone, even though its exit code may be 259.
    auto helper = startHelper({L"hold"});
    const DWORD helperId = idIn(helper->waitFor("holding"));
    ASSERT_NE(helperId, 0u);
    EXPECT_FALSE(lockHolderIsGone(helperId));
    helper->terminate(STILL_ACTIVE);
    EXPECT_TRUE(lockHolderIsGone(helperId));
}

// The holder was terminated and its id went to a process without the
// library before anyone looked: the word names a live process.
TEST(CrossProcessLock, WordNamingALiveProcessWithoutTheLibraryIsTakenOver) {
    TestRegion region;
    ChildProcess child(L"wtloader.exe", {L"stay"});
    const DWORD id = idIn(child.waitFor("pid"));
    ASSERT_EQ(id, child.id());
    *region.lock() = id;
    const ULONGLONG start = GetTickCount64();
    bool recovered = false;
    {
        Watchdog watchdog([&] { child.writeLine("quit"); });
        recovered = acquireLock(region.lock());
    }
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_TRUE(recovered);
    EXPECT_EQ(*region.lock(), GetCurrentProcessId());
    releaseLock(region.lock());
    EXPECT_LT(took, 1000u);
    child.writeLine("quit");
    EXPECT_EQ(child.wait(), 0u);
}

// The id went to a process that loads the library: it frees the library's
// words left under its id as it sets the regions up, even if it never takes
// those locks.
TEST(CrossProcessLock, ProcessGivenAHoldersIdFreesItsWordsAsItLoads) {
    ChildProcess child(L"wtloader.exe", {L"stay"});
    const DWORD id = idIn(child.waitFor("pid"));
    ASSERT_EQ(id, child.id());
    LockWord* words[] = {ctxManager.tableLock(), loopArray.ringLock()};
    for (LockWord* word : words) *word = id;
    child.writeLine("load");
    EXPECT_EQ(child.waitFor("loaded"), "loaded");
    for (LockWord* word : words) EXPECT_EQ(*word, 0u);
    child.writeLine("quit");
    EXPECT_EQ(child.wait(), 0u);
    for (LockWord* word : words) LockGuard taken(word);
}

// A word holding our own id while no thread of ours holds the lock is taken
// over at once; while one of our threads holds it, the others wait.
// Both ways in: the calls, and the inlined steps the reads and puts take
// once the word's gate exists.
TEST(CrossProcessLock, WordHoldingOwnIdIsTakenOverOnlyWhenNoThreadOfOursHoldsIt) {
    const struct {
        const char* name;
        bool (*acquire)(LockWord*);
        void (*release)(LockWord*);
    } ways[] = {{"calls", acquireLock, releaseLock}, {"inlined", acquireLockInline, releaseLockInline}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TestRegion region;
        EXPECT_FALSE(way.acquire(region.lock())) << "a free word";
        way.release(region.lock());
        *region.lock() = GetCurrentProcessId();
        const ULONGLONG start = GetTickCount64();
        {
            Watchdog watchdog([&] { *region.lock() = 0; });
            EXPECT_TRUE(way.acquire(region.lock()));
        }
        EXPECT_LT(GetTickCount64() - start, 1000u);
        way.release(region.lock());
        EXPECT_EQ(*region.lock(), 0u);

        volatile LONG holding = 0, released = 0;
        std::thread holder([&] {
            EXPECT_FALSE(way.acquire(region.lock()));
            InterlockedExchange(&holding, 1);
            Sleep(300);
            InterlockedExchange(&released, 1);
            way.release(region.lock());
        });
        while (!holding) Sleep(1);
        EXPECT_FALSE(way.acquire(region.lock()));
        EXPECT_EQ(released, 1);
        way.release(region.lock());
        holder.join();
    }
}

// Processes, and threads of one process with other processes, share the
// lock: no lost update.
TEST(CrossProcessLock, CounterIncrementedByProcessesAndThreadsIsExact) {
    struct Case {
        const char* what;
        int processes, threads;
    } cases[] = {{"four processes", 4, 0}, {"three threads of ours and two processes", 2, 3}};
    constexpr int perWorker = 3000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRegion region;
        ASSERT_TRUE(region.mapped());
        region->counter = 0;
        std::vector<std::unique_ptr<ChildProcess>> workers;
        for (int i = 0; i < c.processes; ++i) workers.push_back(startHelper({L"count", std::to_wstring(perWorker)}));
        std::vector<std::thread> threads;
        volatile LONG go = 0;
        for (int i = 0; i < c.threads; ++i)
            threads.emplace_back([&] {
                while (!go) SwitchToThread();
                for (int n = 0; n < perWorker; ++n) {
                    LockGuard lock(region.lock());
                    const uint32_t value = region->counter;
                    if (n % 4 == 0) SwitchToThread(); // widen the window a lost update would need
                    region->counter = value + 1;
                }
            });
        InterlockedExchange(&go, 1);
        for (auto& t : threads) t.join();
        for (auto& w : workers) {
            ASSERT_TRUE(w->started());
            EXPECT_EQ(w->waitFor("done", 60000), "done " + std::to_string(perWorker));
            EXPECT_EQ(w->wait(), 0u);
        }
        EXPECT_EQ(region->counter, static_cast<uint32_t>((c.processes + c.threads) * perWorker));
        EXPECT_EQ(region->lock, 0u);
    }
}

TEST(LockRegistry, SameWordTwiceIsOneEntryWithCountTwo) {
    LockWord word = 0;
    ASSERT_TRUE(registerLock(&word));
    ASSERT_TRUE(registerLock(&word));
    EXPECT_EQ(registeredLockCount(&word), 2u);
    acquireLock(&word);
    unregisterLock(&word);
    EXPECT_EQ(registeredLockCount(&word), 1u);
    EXPECT_EQ(word, GetCurrentProcessId()); // still held
    unregisterLock(&word);
    EXPECT_EQ(registeredLockCount(&word), 0u);
    EXPECT_EQ(word, 0u); // freed with the last registration
}

TEST(LockRegistry, UnregisterLeavesAnotherProcessesWord) {
    TestRegion region;
    auto child = startHelper({L"hold"});
    std::string line = child->waitFor("holding");
    ASSERT_FALSE(line.empty());
    ASSERT_TRUE(registerLock(region.lock()));
    unregisterLock(region.lock());
    EXPECT_EQ(registeredLockCount(region.lock()), 0u);
    EXPECT_EQ(*region.lock(), idIn(line));
}

TEST(LockRegistry, HoldsAtMost128DistinctWords) {
    static LockWord words[lockRegistrySize + 1];
    size_t accepted = 0;
    while (accepted < lockRegistrySize + 1 && registerLock(&words[accepted])) ++accepted;
    // The table and ring words of this process already hold two entries.
    EXPECT_EQ(accepted, static_cast<size_t>(lockRegistrySize - 2));
    EXPECT_FALSE(registerLock(&words[lockRegistrySize]));
    EXPECT_EQ(registeredLockCount(&words[lockRegistrySize]), 0u);
    for (size_t i = 0; i < accepted; ++i) unregisterLock(&words[i]);
    EXPECT_TRUE(registerLock(&words[lockRegistrySize]));
    unregisterLock(&words[lockRegistrySize]);
}

TEST(LockRegistry, CrashFilterFreesOnlyThisProcessesWords) {
    LockWord mine = 0, theirs = 0x7FFFFFF0;
    registerLock(&mine);
    registerLock(&theirs);
    acquireLock(&mine);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = 0xE0000001;
    CONTEXT context{};
    EXCEPTION_POINTERS info{&record, &context};
    releaseHeldLocks(&info);
    EXPECT_EQ(mine, 0u);
    EXPECT_EQ(theirs, 0x7FFFFFF0u);
    EXPECT_EQ(registeredLockCount(&mine), 0u);
    EXPECT_EQ(registeredLockCount(&theirs), 0u);
}

TEST(LockRegistry, FirstLockOperationSetsUpTheProcess) {
    EXPECT_EQ(ownLockId(), GetCurrentProcessId());
    LockWord word = 0;
    acquireLock(&word);
    EXPECT_EQ(word, GetCurrentProcessId());
    releaseLock(&word);
    EXPECT_EQ(word, 0u);
}
