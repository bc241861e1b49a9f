// A program that hands the packet functions a buffer it cannot write and
// catches the access violation itself goes on living: the fault must not
// leave a lock of the shared regions taken in its name, or every other
// process would wait on it for ever.
#include "contexts/CtxManager.h"
#include "delivery/PacketBuilder.h"
#include "shared/LoopArray.h"
#include "support/Helper.h"
#include "support/RingCheck.h"

#include <gtest/gtest.h>

#include <string>

using namespace WT;

TEST(CopyFault, AFaultWritingTheCallersBufferLeavesNoLockTaken) {
    auto program = startHelper({L"fault-in-read"});
    const std::string opened = program->waitFor("opened");
    ASSERT_FALSE(opened.empty());
    ContextRecord writer{};
    writer.handle = ringCheckContext;
    writer.realCursor = 1;
    const struct {
        const char* call;
        const char* kind;
        const char* answer;
    } cases[] = {
        {"get", "no-access", "faulted"},       {"get", "read-only", "faulted"},       {"get", "second", "faulted"},
        {"peek", "no-access", "faulted"},      {"peek", "second", "faulted"},         {"packet", "no-access", "faulted"},
        {"packet", "read-only", "faulted"},    {"packet", "second", "returned 1"},    {"data-get", "no-access", "faulted"},
        {"data-get", "second", "faulted"},     {"data-peek", "read-only", "faulted"}, {"data-peek", "second", "faulted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " into " + c.kind);
        loopArray.clear();
        for (uint32_t i = 0; i < 20; ++i) putPacket(loopArray, writer, ringCheckReport(i + 1, i), 1);
        program->writeLine(std::string("read ") + c.call + " " + c.kind);
        EXPECT_EQ(program->waitFor(c.answer[0] == 'f' ? "faulted" : "returned"), c.answer);
        ASSERT_NE(loopArray.region()->ringLock, program->id()) << "the ring lock is left taken";
        ASSERT_NE(ctxManager.region()->tableLock, program->id()) << "the table lock is left taken";
        if (c.answer[0] == 'f') {
            EXPECT_EQ(loopArray.queued(), 20u) << "a read that faulted took nothing";
        }
    }
    program->writeLine("quit");
    EXPECT_EQ(program->wait(), 0u);
}
