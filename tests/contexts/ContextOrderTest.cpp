// Opening, closing and reordering contexts of several real processes, with
// the messages each owner window receives.
#include "ContextOwners.h"
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "shared/LoopArray.h"

#include <gtest/gtest.h>

using namespace WT;

namespace {

constexpr uint32_t ONTOP = CXS_ONTOP, OBSCURED = CXS_OBSCURED, DISABLED = CXS_DISABLED;

// Puts the ring into a state that an emptying visibly changes.
void fillRing() {
    // 20 and 10 differ from the 0 and 1 that ringIsEmptied looks for, so a later check can tell
    // whether the ring was emptied since this call.
    LockGuard lock(loopArray.ringLock());
    loopArray.region()->writeCounter = 20;
    loopArray.region()->readCounter = 10;
}

bool ringIsEmptied() {
    uint32_t read = 0, write = 0;
    loopArray.counters(read, write);
    // An emptied ring has its counters one apart, read 0 and write 1, not equal.
    return read == 0 && write == 1;
}

// The value is widened through uintptr_t first, because an HCTX is pointer-sized and the handles
// in the table are 32-bit.
HCTX hctx(uint32_t handle) { return reinterpret_cast<HCTX>(static_cast<uintptr_t>(handle)); }

} // namespace

TEST(ContextOrder, EachOpenRaisesTheNewContextAndObscuresThePreviousTop) {
    ContextOwner a, b, c;
    fillRing();
    OpenedContext ca = a.open("A");
    // The first handle is 2 only if the region is fresh, with lastHandle still 1. The literal
    // handles below depend on that too.
    EXPECT_EQ(ca.handle, 2u);
    EXPECT_TRUE(ringIsEmptied());
    // messages() drains the queue, so a later check on the same owner sees only what arrived in
    // between. No context was on top before this one, so nobody else is told anything.
    EXPECT_EQ(a.messages(), (Messages{message(0, "CTXOPEN", 2, ONTOP), message(0, "CTXOVERLAP", 2, ONTOP)}));

    fillRing();
    OpenedContext cb = b.open("B");
    EXPECT_EQ(cb.handle, 3u);
    EXPECT_TRUE(ringIsEmptied());
    EXPECT_EQ(b.messages(), (Messages{message(0, "CTXOPEN", 3, ONTOP), message(0, "CTXOVERLAP", 3, ONTOP)}));
    // The displaced top first loses proximity (lParam 0) and then learns that it is obscured.
    EXPECT_EQ(a.messages(), (Messages{message(0, "PROXIMITY", 2, 0), message(0, "CTXOVERLAP", 2, OBSCURED)}));

    EXPECT_EQ(c.open("C").handle, 4u);
    // The newest context has order 0 and the others each move down by one: handle 3 goes from 0 to
    // 1, handle 2 from 1 to 2.
    EXPECT_EQ(ctxManager.getOverlapOrder(4), 0);
    EXPECT_EQ(ctxManager.getOverlapOrder(3), 1);
    EXPECT_EQ(ctxManager.getOverlapOrder(2), 2);
    ContextRecord* record = ctxManager.getContext(3);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ownerProcessId, b.process().id());
    EXPECT_EQ(record->window(), cb.window);
    EXPECT_EQ(record->packetSize, 12u);
    EXPECT_EQ(record->lastCursor, -1);
}

TEST(ContextOrder, MessagesOfOneOpenArriveInOrder) {
    // Two windows of one thread share a queue, which shows the order across them.
    ContextOwner owner;
    owner.open("first");
    // Discards the messages of the first open, so that the list below holds the second open's
    // alone.
    owner.messages();
    // Enable 0 opens the context disabled. It still goes on top, so its status carries both bits.
    OpenedContext second = owner.open("second", 0);
    uint32_t status = ONTOP | DISABLED;
    // The leading number is the window's index within the owner. The new context's CTXOPEN comes
    // before the old top's two messages, and its own CTXOVERLAP comes last, when the old top
    // already knows it is covered.
    EXPECT_EQ(owner.messages(), (Messages{message(1, "CTXOPEN", second.handle, status),
                                          message(0, "PROXIMITY", 2, 0), message(0, "CTXOVERLAP", 2, OBSCURED),
                                          message(1, "CTXOVERLAP", second.handle, status)}));
    EXPECT_EQ(ctxManager.getOverlapOrder(second.handle), 0);
}

TEST(ContextOrder, AnsiOpenWithItsOwnMessageBase) {
    ContextOwner owner;
    OpenedContext c = owner.open("ansi", 1, "A", 0x0600);
    ASSERT_NE(c.handle, 0u);
    EXPECT_EQ(owner.messages(), (Messages{message(0, "CTXOPEN", c.handle, ONTOP), message(0, "CTXOVERLAP", c.handle, ONTOP)}));
    LOGCONTEXTW stored{};
    // The context was opened through the ANSI form by another process and is read here through the
    // wide one, so the name must have been converted. It is the name in the context, not the
    // window title "ansi".
    ASSERT_TRUE(WTGetW(hctx(c.handle), &stored));
    EXPECT_STREQ(stored.lcName, L"helper");
    EXPECT_EQ(stored.lcMsgBase, 0x0600u);
}

TEST(ContextOrder, FifthOpenEvictsTheLowestContext) {
    ContextOwner owners[5];
    OpenedContext opened[5];
    // The four opens fill the table and draw handles 2 to 5, which is why the newcomer gets 6.
    for (int i = 0; i < 4; ++i) opened[i] = owners[i].open("owner" + std::to_string(i));
    for (auto& owner : owners) owner.messages();
    // Orders now: 3 on top, then 2, 1 and 0 at the bottom.
    ContextRecord* lowest = ctxManager.getContext(opened[0].handle);
    // The record's address is kept so that the check after the eviction can show the newcomer
    // taking over this very slot.
    ASSERT_NE(lowest, nullptr);

    fillRing();
    opened[4] = owners[4].open("newcomer");
    EXPECT_EQ(opened[4].handle, 6u);
    // An evicted context gets CTXCLOSE without a CTXOVERLAP before it, since it was obscured
    // already.
    EXPECT_EQ(owners[0].messages(), (Messages{message(0, "CTXCLOSE", opened[0].handle, OBSCURED)}));
    EXPECT_EQ(owners[3].messages(),
              (Messages{message(0, "PROXIMITY", opened[3].handle, 0), message(0, "CTXOVERLAP", opened[3].handle, OBSCURED)}));
    // The middle contexts move down one place, but their status stays obscured, so they are sent
    // nothing.
    EXPECT_EQ(owners[1].messages(), Messages{});
    EXPECT_EQ(owners[2].messages(), Messages{});
    EXPECT_TRUE(ringIsEmptied());

    EXPECT_EQ(ctxManager.getContext(opened[4].handle), lowest);
    EXPECT_EQ(ctxManager.getOverlapOrder(opened[0].handle), -1);
    // By index: 0 was evicted and is no longer found (-1), 1 to 3 each went down one place, and
    // the newcomer is at 0.
    int expected[] = {-1, 3, 2, 1, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ctxManager.getOverlapOrder(opened[i].handle), expected[i]) << i;
    // The evicted handle no longer works anywhere.
    EXPECT_FALSE(WTClose(hctx(opened[0].handle)));
    EXPECT_EQ(owners[0].command("enable " + std::to_string(opened[0].handle) + " 0"), 0);

    // An evicted owner whose window has gone gets nothing, and nothing breaks.
    owners[1].command("destroy 0");
    OpenedContext sixth = owners[4].open("another");
    // The lowest context is now opened[1]. The first four opens took slots 0 to 3 in turn, so
    // evicting it frees slot 1.
    EXPECT_EQ(ctxManager.getContext(sixth.handle), ctxManager.region()->table + 1);
    EXPECT_EQ(ctxManager.getOverlapOrder(opened[1].handle), -1);
    EXPECT_EQ(owners[1].messages(), Messages{});
}

TEST(ContextOrder, ClosingTheTopRaisesTheNext) {
    ContextOwner a, b, c;
    OpenedContext ca = a.open("A"), cb = b.open("B"), cc = c.open("C");
    a.messages(), b.messages(), c.messages();
    fillRing();
    // Any process may close any context.
    EXPECT_TRUE(WTClose(hctx(cc.handle)));
    // The top context is lowered before it is closed, so its CTXCLOSE already carries the obscured
    // status.
    EXPECT_EQ(c.messages(), (Messages{message(0, "CTXOVERLAP", cc.handle, OBSCURED), message(0, "CTXCLOSE", cc.handle, OBSCURED)}));
    EXPECT_EQ(b.messages(), (Messages{message(0, "CTXOVERLAP", cb.handle, ONTOP)}));
    EXPECT_EQ(a.messages(), Messages{});
    EXPECT_TRUE(ringIsEmptied());
    EXPECT_EQ(ctxManager.getOverlapOrder(cb.handle), 0);
    EXPECT_EQ(ctxManager.getOverlapOrder(ca.handle), 1);
    EXPECT_EQ(ctxManager.getContext(cc.handle), nullptr);

    // Closing the lower one leaves the top alone; a second close fails.
    EXPECT_EQ(a.command("close " + std::to_string(ca.handle)), 1);
    // A context that is already obscured gets no CTXOVERLAP when it closes, just the CTXCLOSE.
    EXPECT_EQ(a.messages(), (Messages{message(0, "CTXCLOSE", ca.handle, OBSCURED)}));
    EXPECT_EQ(b.messages(), Messages{});
    EXPECT_EQ(a.command("close " + std::to_string(ca.handle)), 0);
    EXPECT_EQ(ctxManager.getOverlapOrder(cb.handle), 0);

    // A record freed by a close is reset.
    for (const auto& record : ctxManager.region()->table) {
        // A handle of 0 marks a free record, so B's record, the one still open, is skipped.
        if (record.handle != 0) continue;
        EXPECT_EQ(record.overlapOrder, 3u);
        EXPECT_EQ(record.ownerProcessId, 0u);
        EXPECT_EQ(record.ownerWindow, 0);
        EXPECT_EQ(record.lastCursor, -1);
    }
}

TEST(ContextOrder, OverlapRaisesAndLowers) {
    ContextOwner a, b;
    OpenedContext ca = a.open("A"), cb = b.open("B");
    a.messages(), b.messages();

    fillRing();
    EXPECT_TRUE(WTOverlap(hctx(cb.handle), FALSE));
    // A context lowered by request gets no PROXIMITY message, unlike one that is covered when
    // another is raised, as further down.
    EXPECT_EQ(b.messages(), (Messages{message(0, "CTXOVERLAP", cb.handle, OBSCURED)}));
    EXPECT_EQ(a.messages(), (Messages{message(0, "CTXOVERLAP", ca.handle, ONTOP)}));
    EXPECT_TRUE(ringIsEmptied());
    EXPECT_EQ(ctxManager.getOverlapOrder(ca.handle), 0);
    EXPECT_EQ(ctxManager.getOverlapOrder(cb.handle), 1);

    // Raising the top one and lowering the lowest change nothing.
    fillRing();
    // Both calls succeed although they have nothing to do. The ring keeping its 20 and 10 shows
    // that a call without effect does not drop queued packets.
    EXPECT_TRUE(WTOverlap(hctx(ca.handle), TRUE));
    EXPECT_TRUE(WTOverlap(hctx(cb.handle), FALSE));
    EXPECT_FALSE(ringIsEmptied());
    EXPECT_EQ(a.messages(), Messages{});
    EXPECT_EQ(b.messages(), Messages{});

    EXPECT_EQ(b.command("overlap " + std::to_string(cb.handle) + " 1"), 1);
    EXPECT_EQ(a.messages(), (Messages{message(0, "PROXIMITY", ca.handle, 0), message(0, "CTXOVERLAP", ca.handle, OBSCURED)}));
    EXPECT_EQ(b.messages(), (Messages{message(0, "CTXOVERLAP", cb.handle, ONTOP)}));
    EXPECT_TRUE(ringIsEmptied());

    EXPECT_FALSE(WTOverlap(nullptr, TRUE));
    EXPECT_FALSE(WTOverlap(hctx(999), FALSE));
}

TEST(ContextOrder, LoweringTheOnlyContextMarksItObscuredButKeepsItOnTop) {
    ContextOwner a;
    OpenedContext ca = a.open("A");
    a.messages();
    EXPECT_TRUE(WTOverlap(hctx(ca.handle), FALSE));
    EXPECT_EQ(a.messages(), (Messages{message(0, "CTXOVERLAP", ca.handle, OBSCURED)}));
    // The status bit and the order disagree here: the message says obscured, but the order stays
    // 0. getContextOnTop follows the order, so the status alone does not tell which context is on
    // top.
    EXPECT_EQ(ctxManager.getOverlapOrder(ca.handle), 0);
    EXPECT_TRUE(ctxManager.getContextOnTop(ca.handle));
}

TEST(ContextOrder, EnableRepeatsTheOverlapMessageOnlyWhenNothingChanges) {
    ContextOwner a, b;
    OpenedContext ca = a.open("A"), cb = b.open("B");
    a.messages(), b.messages();

    // Disabling the top context drops its queued packets; a change is silent.
    fillRing();
    EXPECT_TRUE(WTEnable(hctx(cb.handle), FALSE));
    EXPECT_TRUE(ringIsEmptied());
    EXPECT_EQ(b.messages(), Messages{});
    EXPECT_EQ(ctxManager.getContext(cb.handle)->logContext.lcStatus, ONTOP | DISABLED);
    // The same call again changes nothing, and this time the owner is sent its current status.
    // Enabling below follows the same pattern: silent first, then a message.
    EXPECT_TRUE(WTEnable(hctx(cb.handle), FALSE));
    EXPECT_EQ(b.messages(), (Messages{message(0, "CTXOVERLAP", cb.handle, ONTOP | DISABLED)}));
    EXPECT_TRUE(WTEnable(hctx(cb.handle), TRUE));
    EXPECT_EQ(b.messages(), Messages{});
    EXPECT_TRUE(WTEnable(hctx(cb.handle), TRUE));
    EXPECT_EQ(b.messages(), (Messages{message(0, "CTXOVERLAP", cb.handle, ONTOP)}));
    // Enabling and disabling do not move a context in the order.
    EXPECT_EQ(ctxManager.getOverlapOrder(cb.handle), 0);

    // Disabling a lower context leaves the ring alone.
    fillRing();
    EXPECT_EQ(a.command("enable " + std::to_string(ca.handle) + " 0"), 1);
    EXPECT_FALSE(ringIsEmptied());
    // The disabled bit is added to the obscured one and does not replace it.
    EXPECT_EQ(ctxManager.getContext(ca.handle)->logContext.lcStatus, OBSCURED | DISABLED);
    EXPECT_EQ(ctxManager.getOverlapOrder(ca.handle), 1);

    EXPECT_FALSE(WTEnable(nullptr, FALSE));
    EXPECT_FALSE(WTEnable(hctx(999), TRUE));
}
