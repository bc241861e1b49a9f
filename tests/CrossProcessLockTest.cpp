/*
 * Checks a lock word that lives in shared memory: it holds the owner's process id, or 0 when free.
 * Helper processes count under the lock, hold it or crash with it, while the test watches the same
 * word and takes it itself through acquireLock and releaseLock. Where a test needs a held lock, it
 * waits for the helper's "holding" line before it looks at the word. The LockRegistry tests cover
 * the list of words a process has registered, which decides what gets freed on the last
 * unregistration and in the crash filter.
 */
#include "frame/Globals.h"
#include "shared/LockRegistry.h"
#include "support/Helper.h"
#include "support/TestRegion.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace WT;

namespace {

// Joins the two 32-bit halves into one count of 100-nanosecond steps, so that lockHolderIsGone can
// compare times as plain integers.
uint64_t fileTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Reads the number after the first space, so "holding 1234" gives 1234. std::stoul throws when it
// finds no digits, which is why callers first assert that the line is not empty.
unsigned long idIn(const std::string& line) { return std::stoul(line.substr(line.find(' ') + 1)); }

} // namespace

TEST(CrossProcessLock, CounterIncrementedByFourProcessesIsExact) {
    TestRegion region;
    ASSERT_TRUE(region.mapped());
    region->counter = 0;
    std::vector<std::unique_ptr<ChildProcess>> workers;
    // All four are started before the first is waited for, so that they compete for the lock. An
    // update lost between them would leave the counter below 4 * 3000 = 12000.
    for (int i = 0; i < 4; ++i) workers.push_back(startHelper({L"count", L"3000"}));
    for (auto& w : workers) {
        ASSERT_TRUE(w->started());
        EXPECT_EQ(w->waitFor("done", 60000), "done 3000");
        EXPECT_EQ(w->wait(), 0u);
    }
    EXPECT_EQ(region->counter, 12000u);
    EXPECT_EQ(region->lock, 0u);
}

// A process that crashes while holding a lock frees it through its filter;
// for the library's own locks too.
TEST(CrossProcessLock, CrashWhileHoldingFreesTheLock) {
    TestRegion region;
    for (const wchar_t* which : {L"test", L"table", L"ring"}) {
        // Two letters are needed to tell the cases apart, since "test" and "table" share the
        // first.
        SCOPED_TRACE(testing::Message() << "lock " << static_cast<char>(which[0]) << static_cast<char>(which[1]));
        LockWord* word = region.lock();
        if (std::wstring(which) == L"table") word = ctxManager.tableLock();
        if (std::wstring(which) == L"ring") word = loopArray.ringLock();
        auto child = startHelper({L"crash-holding", which});
        std::string line = child->waitFor("holding");
        ASSERT_FALSE(line.empty());
        // The filter that frees the word runs in the child, so the word is read after the child's
        // end.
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
    // Termination from outside runs no crash filter, so the word still names the dead process.
    // acquireLock has to find that out by itself and take the word over.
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
    EXPECT_FALSE(lockHolderIsGone(holder, fileTimeNow()));
    Sleep(300);
    EXPECT_EQ(*region.lock(), holder);
    child->writeLine("quit");
    ULONGLONG start = GetTickCount64();
    acquireLock(region.lock());
    EXPECT_LT(GetTickCount64() - start, 5000u);
    releaseLock(region.lock());
    // The line waits in the pipe while this process takes the lock, so reading it this late loses
    // nothing.
    EXPECT_EQ(child->waitFor("released"), "released");
}

TEST(CrossProcessLock, LivenessSeesThroughReusedAndEndedIds) {
    // Our own process is alive.
    EXPECT_FALSE(lockHolderIsGone(GetCurrentProcessId(), fileTimeNow()));
    // A process that started after the word was seen holding its id is not
    // the holder: the id was reused.
    uint64_t seen = fileTimeNow();
    // The system clock may move in steps of about 16 ms; the pause puts the child's start clearly
    // after `seen`.
    Sleep(20);
    auto child = startHelper({L"hold"});
    std::string line = child->waitFor("holding");
    ASSERT_FALSE(line.empty());
    DWORD id = idIn(line);
    // The same live id gives both answers: the time the word was seen decides whether this process
    // can be the holder.
    EXPECT_TRUE(lockHolderIsGone(id, seen));
    EXPECT_FALSE(lockHolderIsGone(id, fileTimeNow()));
    // An ended process is gone, even though its exit code may be 259.
    child->terminate(STILL_ACTIVE);
    EXPECT_TRUE(lockHolderIsGone(id, fileTimeNow()));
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
    // The last unregistration frees a word that holds our own id, but this one holds the child's
    // and must stay.
    EXPECT_EQ(*region.lock(), idIn(line));
}

TEST(LockRegistry, HoldsAtMost128DistinctWords) {
    // One word more than the registry has entries, so the loop below ends through a refusal and
    // not at the end of the array.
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
    // Called directly with a made-up exception, so the filter's work can be checked without ending
    // the test program.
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
