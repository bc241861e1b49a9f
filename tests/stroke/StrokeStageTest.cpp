#include "stroke/BufferedStrokeAlgorithm.h"
#include "stroke/StrokeStage.h"
#include "support/StrokeFixtures.h"

#include <gtest/gtest.h>

using namespace WT;

namespace {

using Pressures = std::vector<uint32_t>;

void putAll(StrokeStage& stage, const TabletInfo* info, const Pressures& pressures, IWTPutter& producer) {
    for (uint32_t p : pressures) stage.put(info, penReport(p), producer);
}

} // namespace

// With nothing registered every report becomes one point at once, exactly as
// it came in; the same holds without a tablet description.
TEST(StrokeStage, PassesEveryReportStraightOnWhenNothingIsRegistered) {
    StrokeStage stage;
    TabletInfo info = tabletWithId(7);
    RecordingPutter producer;
    PenReport report{};
    report.x = 0xFFFFFFF6u;  // -10 as the driver sends it
    report.y = 123;
    report.carried8 = 0xA1A2A3A4u;
    report.carried12 = 0xB1B2B3B4u;
    report.pressure = 4321;
    report.tiltX = -5;
    report.tiltY = 17;
    report.buttons = 3;

    stage.put(&info, report, producer);
    ASSERT_EQ(producer.points.size(), 1u);
    const StrokePoint& out = producer.points[0];
    EXPECT_EQ(out.report.x, report.x);
    EXPECT_EQ(out.report.y, report.y);
    EXPECT_EQ(out.report.carried8, report.carried8);
    EXPECT_EQ(out.report.carried12, report.carried12);
    EXPECT_EQ(out.report.pressure, 4321u);
    EXPECT_EQ(out.report.tiltX, -5);
    EXPECT_EQ(out.report.tiltY, 17);
    EXPECT_EQ(out.report.buttons, 3);
    EXPECT_EQ(out.receivedPressure, 4321u);

    putAll(stage, nullptr, {0, 300, 0}, producer);
    EXPECT_EQ(producer.pressures(), (Pressures{4321, 0, 300, 0}));
}

// The producer passed with a report is where its points go, even when a
// buffered algorithm releases points received with an earlier producer.
TEST(StrokeStage, ReleasesToTheProducerOfTheCurrentReport) {
    ScratchFolder folder;
    StrokeStage stage;
    stage.load(folder.settings("[dev.7]\nalgorithm=flattern_end\n"));
    TabletInfo info = tabletWithId(7);
    RecordingPutter first, second;
    putAll(stage, &info, {100, 200, 300}, first);
    putAll(stage, &info, {400}, second);
    EXPECT_TRUE(first.points.empty());
    EXPECT_EQ(second.pressures(), (Pressures{100}));
}

// A buffered algorithm holds its window: three reports give nothing, the
// fourth releases the first, and each later one the report three before it.
TEST(StrokeStage, BufferedAlgorithmDelaysByItsWindow) {
    ScratchFolder folder;
    StrokeStage stage;
    stage.load(folder.settings("[dev.7]\nalgorithm=flattern_end\n"));
    TabletInfo info = tabletWithId(7);
    RecordingPutter producer;
    putAll(stage, &info, {100, 200, 300}, producer);
    EXPECT_TRUE(producer.points.empty());
    putAll(stage, &info, {400}, producer);
    EXPECT_EQ(producer.pressures(), (Pressures{100}));
    putAll(stage, &info, {500, 600}, producer);
    EXPECT_EQ(producer.pressures(), (Pressures{100, 200, 300}));
    EXPECT_EQ(producer.points[0].receivedPressure, 100u);
}

// Keys are the text after "dev." as written; the device is looked up by the
// "%u" text of its id, so "07" never matches 7 and "7" never matches 70.
TEST(StrokeStage, FindsTheAlgorithmByTheDecimalTextOfTheDeviceId) {
    ScratchFolder folder;
    StrokeStage stage;
    stage.load(folder.settings("[dev.07]\nalgorithm=flattern_end\n"
                               "[dev.7]\nalgorithm=curve_down\n"
                               "[dev.4294967295]\nalgorithm=forward_tail\n"));
    ASSERT_EQ(stage.registeredCount(), 3u);
    struct Case {
        uint32_t deviceId;
        uint32_t expectedId;  // 0: none
    } cases[] = {{7, 5}, {70, 0}, {0, 0}, {0xFFFFFFFFu, 4}};
    for (const Case& c : cases) {
        TabletInfo info = tabletWithId(c.deviceId);
        StrokeAlgorithm* found = stage.findAlgorithm(&info);
        EXPECT_EQ(found ? found->id() : 0u, c.expectedId) << "deviceId " << c.deviceId;
    }
    EXPECT_EQ(stage.findAlgorithm(nullptr), nullptr);
    ASSERT_NE(stage.registered(L"07"), nullptr);
    EXPECT_EQ(stage.registered(L"07")->id(), 1u);

    // The device with no algorithm of its own is passed straight on.
    TabletInfo unknown = tabletWithId(8);
    RecordingPutter producer;
    stage.put(&unknown, penReport(900), producer);
    EXPECT_EQ(producer.pressures(), (Pressures{900}));
}

// Nothing flushes the buffer but the reports themselves: points held when
// the pen leaves come out ahead of the next stroke's, and every model keeps
// its own held points while another model is in use.
TEST(StrokeStage, HeldPointsComeOutAheadOfTheNextStroke) {
    ScratchFolder folder;
    StrokeStage stage;
    stage.load(folder.settings("[dev.1]\nalgorithm=flattern_end\n[dev.2]\nalgorithm=flattern_end\n"));
    TabletInfo one = tabletWithId(1), two = tabletWithId(2);
    RecordingPutter producer;
    // A stroke cut by the time-out: no lift-off reaches the stage.
    putAll(stage, &one, {900, 800, 700}, producer);
    EXPECT_TRUE(producer.points.empty());
    // Another model meanwhile, with its own buffer.
    putAll(stage, &two, {10, 20, 30, 40}, producer);
    EXPECT_EQ(producer.pressures(), (Pressures{10}));
    // The next stroke of the first model pushes the held points out first,
    // and its lift-off still shapes the end.
    putAll(stage, &one, {500, 100, 0}, producer);
    EXPECT_EQ(producer.pressures(), (Pressures{10, 900, 800, 700, 500, 250, 0}));
}

TEST(StrokeStage, ClearForgetsTheRegisteredAlgorithms) {
    ScratchFolder folder;
    StrokeStage stage;
    stage.load(folder.settings("[dev.7]\nalgorithm=flattern_end\n"));
    TabletInfo info = tabletWithId(7);
    RecordingPutter producer;
    putAll(stage, &info, {100, 200}, producer);
    stage.clear();
    EXPECT_EQ(stage.registeredCount(), 0u);
    EXPECT_EQ(stage.findAlgorithm(&info), nullptr);
    putAll(stage, &info, {300}, producer);
    EXPECT_EQ(producer.pressures(), (Pressures{300}));
}

TEST(StrokeObserver, DropsPointsWhileNoProducerIsSet) {
    StrokeObserver observer;
    EXPECT_EQ(observer.produceData(strokePoint(500)), 0u);
    RecordingPutter producer;
    observer.setNext(&producer);
    EXPECT_EQ(observer.produceData(strokePoint(600)), 1u);
    EXPECT_EQ(producer.pressures(), (Pressures{600}));
}

namespace {

// Exposes the end test of the buffered algorithms.
class EndProbe : public BufferedStrokeAlgorithm {
public:
    EndProbe() : BufferedStrokeAlgorithm(99, 4) {}
    bool init(const SettingsFile&, const std::wstring&) override { return true; }
    bool fallingEndAfter(const Pressures& pressures, size_t n) {
        points_.clear();
        for (uint32_t p : pressures) points_.push_back(strokePoint(p));
        return isFallingEnd(n);
    }

protected:
    uint32_t adjust(IWTPutter&) override { return 0; }
};

} // namespace

TEST(BufferedStrokeAlgorithm, FallingEndNeedsALiftAfterTouchingPointsThatNeverRise) {
    struct Case {
        Pressures pressures;
        size_t n;
        bool expected;
    } cases[] = {
        {{500, 500, 0}, 3, true},        // level counts as falling
        {{900, 300, 0}, 3, true},
        {{300, 500, 0}, 3, false},       // rising
        {{500, 0, 0}, 3, false},         // lifted before the last
        {{500, 300, 100}, 3, false},     // not lifted yet
        {{500, 0}, 3, false},            // too few held
        {{800, 500, 0}, 2, false},       // too many held
        {{500, 0}, 2, true},
        {{0, 0}, 2, false},
        {{800, 600, 300, 0}, 4, true},
        {{800, 600, 700, 0}, 4, false},
    };
    EndProbe probe;
    for (const Case& c : cases) {
        EXPECT_EQ(probe.fallingEndAfter(c.pressures, c.n), c.expected)
            << "n=" << c.n << " first=" << c.pressures[0] << " size=" << c.pressures.size();
    }
}
