#include "stroke/AlgorithmFactory.h"
#include "stroke/CurveDown.h"
#include "support/StrokeFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace WT;

namespace {

using Pressures = std::vector<uint32_t>;

struct StrokeCase {
    const char* label;
    const char* name;  // algorithm
    const char* keys;  // the rest of its section
    Pressures input;
    Pressures expected;  // what reaches the producer, in order
};

std::unique_ptr<StrokeAlgorithm> configured(ScratchFolder& folder, const std::string& name, const std::string& keys) {
    SettingsFile settings = folder.settings("[dev.1]\nalgorithm=" + name + "\n" + keys);
    std::unique_ptr<StrokeAlgorithm> algorithm = createAlgorithm(wideAscii(name));
    if (algorithm && !algorithm->init(settings, L"dev.1")) algorithm.reset();
    return algorithm;
}

Pressures run(StrokeAlgorithm& algorithm, const Pressures& input, RecordingPutter& sink) {
    for (uint32_t p : input) algorithm.process(sink, strokePoint(p));
    return sink.pressures();
}

} // namespace

// Each case starts from a new algorithm (empty buffer). "hover" cases lead in
// with a point without pressure; "short" strokes have fewer points than the
// window; "cut" strokes end in a time-out, so no lift-off follows and the
// next stroke pushes their points out.
TEST(AlgorithmEndRule, ShapesTheStartAndEndOfStrokes) {
    const StrokeCase cases[] = {
        {"flattern drop", "flattern_end", "", {900, 200, 0}, {900, 450, 0}},
        {"flattern no drop", "flattern_end", "", {900, 300, 0}, {}},
        {"flattern no drop, then hover", "flattern_end", "", {900, 300, 0, 0, 0, 0}, {900, 300, 0}},
        {"flattern hover stroke", "flattern_end", "", {0, 100, 400, 800, 900, 200, 0},
         {0, 100, 400, 800, 900, 450, 0}},
        {"flattern short", "flattern_end", "", {600, 0, 0, 0, 0}, {600, 0}},
        {"flattern cut", "flattern_end", "", {900, 800, 700, 500, 100, 0}, {900, 800, 700, 500, 250, 0}},

        {"sharpen3 end", "sharpen_end3", "factor=0.5\n", {900, 700, 0}, {900, 350, 0}},
        {"sharpen3 keeps 1", "sharpen_end3", "factor=0.5\n", {900, 1, 0}, {900, 1, 0}},
        {"sharpen3 hover stroke", "sharpen_end3", "factor=0.5\n", {0, 300, 600, 900, 700, 0},
         {0, 300, 600, 900, 350, 0}},
        {"sharpen3 rising end", "sharpen_end3", "factor=0.5\n", {300, 700, 0, 0, 0, 0}, {300, 700, 0}},
        {"sharpen3 short", "sharpen_end3", "factor=0.5\n", {600, 0, 0, 0, 0}, {600, 0}},
        {"sharpen3 cut", "sharpen_end3", "factor=0.5\n", {800, 600, 400, 300, 0}, {800, 600, 400, 150, 0}},

        {"sharpen4 end", "sharpen_end4", "factors=0.9,0.6,0.3\n", {800, 600, 300, 0}, {720, 360, 90, 0}},
        {"sharpen4 only last kept at 1", "sharpen_end4", "factors=0.001,0.001,0.001\n", {800, 600, 300, 0},
         {0, 0, 1, 0}},
        // A huge factor saturates instead of wrapping around.
        {"sharpen4 huge factor", "sharpen_end4", "factors=1e30,1,1\n", {800, 600, 300, 0}, {4294967295u, 600, 300, 0}},
        {"sharpen4 hover stroke", "sharpen_end4", "factors=0.9,0.6,0.3\n", {0, 200, 800, 600, 300, 0},
         {0, 200, 720, 360, 90, 0}},
        {"sharpen4 short", "sharpen_end4", "factors=0.9,0.6,0.3\n", {800, 600, 0, 0, 0, 0, 0}, {800, 600, 0}},
        {"sharpen4 cut", "sharpen_end4", "factors=0.9,0.6,0.3\n", {900, 800, 700, 600, 500, 400, 0},
         {900, 800, 700, 540, 300, 120, 0}},

        {"curve level", "curve_down", "factor=2\n", {500, 500, 500}, {15, 15, 15}},
        {"curve falling end", "curve_down", "factor=2\n", {4096, 4096, 0}, {1097, 1097, 0}},
        // A rising stretch slides through unchanged, the peak included.
        {"curve rising", "curve_down", "factor=2\n", {1000, 2000, 3000, 4096, 0, 0, 0}, {1000, 2000, 3000, 4096}},
        {"curve short", "curve_down", "factor=2\n", {4096, 0}, {1097, 0}},
        {"curve cut", "curve_down", "factor=2\n", {1000, 2000, 3000, 2000, 0}, {1000, 2000, 569, 247, 0}},
        {"curve beyond its range", "curve_down", "factor=-1\n", {9000, 9000, 0}, {8192, 8192, 0}},
        {"curve lifts factor -1", "curve_down", "factor=-1\n", {3000, 2000, 0}, {4485, 3317, 0}},
        {"curve factor 0", "curve_down", "", {3000, 2000, 0}, {3000, 2000, 0}},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder folder;
        std::unique_ptr<StrokeAlgorithm> algorithm = configured(folder, c.name, c.keys);
        ASSERT_NE(algorithm, nullptr);
        RecordingPutter sink;
        EXPECT_EQ(run(*algorithm, c.input, sink), c.expected);
        // Received pressures travel unchanged with the points.
        for (size_t i = 0; i < sink.points.size(); ++i) EXPECT_EQ(sink.points[i].receivedPressure, c.input[i]);
    }
}

TEST(AlgorithmEndRule, ProcessCountsThePointsItReleased) {
    ScratchFolder folder;
    std::unique_ptr<StrokeAlgorithm> algorithm = configured(folder, "flattern_end", "");
    RecordingPutter sink;
    const uint32_t expected[] = {0, 0, 0, 1, 1, 4};  // the end rule's three and the pushed-out one
    const uint32_t input[] = {100, 800, 900, 700, 200, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(algorithm->process(sink, strokePoint(input[i])), expected[i]) << i;
}

namespace {

struct TailCase {
    const char* label;
    std::vector<StrokePoint> input;
    std::vector<std::pair<int32_t, int32_t>> expected;  // positions released
};

} // namespace

// The lift-off point moves to where the pressure would have run out at the
// rate it was falling; positions are signed and pressures stay as they are.
TEST(AlgorithmEndRule, ForwardTailMovesTheLiftOffPoint) {
    const TailCase cases[] = {
        {"forward", {strokePoint(600, 1000, 2000), strokePoint(100, 1030, 2040), strokePoint(0, 1060, 2080)},
         {{1000, 2000}, {1030, 2040}, {1031, 2041}}},
        // Moving towards smaller numbers truncates towards zero.
        {"backward", {strokePoint(900, 1000, 1000), strokePoint(150, 970, 960), strokePoint(0, 940, 920)},
         {{1000, 1000}, {970, 960}, {968, 958}}},
        {"negative positions",
         {strokePoint(600, static_cast<uint32_t>(-1000), 0), strokePoint(100, static_cast<uint32_t>(-1030), 40),
          strokePoint(0, static_cast<uint32_t>(-1060), 80)},
         {{-1000, 0}, {-1030, 40}, {-1031, 41}}},
        {"no drop", {strokePoint(600, 0, 0), strokePoint(200, 30, 40), strokePoint(0, 60, 80)}, {}},
        {"first segment still", {strokePoint(600, 5, 5), strokePoint(100, 5, 5), strokePoint(0, 60, 80)}, {}},
        {"last segment still", {strokePoint(600, 0, 0), strokePoint(100, 5, 5), strokePoint(0, 5, 5)}, {}},
        {"short", {strokePoint(600, 1, 1), strokePoint(0, 9, 9)}, {}},
    };
    for (const TailCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder folder;
        std::unique_ptr<StrokeAlgorithm> algorithm = configured(folder, "forward_tail", "");
        ASSERT_NE(algorithm, nullptr);
        RecordingPutter sink;
        for (const StrokePoint& p : c.input) algorithm->process(sink, p);
        ASSERT_EQ(sink.points.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(static_cast<int32_t>(sink.points[i].report.x), c.expected[i].first) << i;
            EXPECT_EQ(static_cast<int32_t>(sink.points[i].report.y), c.expected[i].second) << i;
            EXPECT_EQ(sink.points[i].report.pressure, c.input[i].report.pressure) << i;
        }
    }
}

TEST(CurveDown, CurvesMapTheRangeOntoItself) {
    struct Case {
        int32_t factor;
        uint32_t pressure;
        uint32_t expected;
    } cases[] = {
        {2, 4096, 1097}, {2, 8192, 8192}, {1, 4096, 2644}, {3, 4096, 512},   {4, 4096, 32},
        {-1, 4096, 5547}, {-2, 4096, 7094}, {-3, 4096, 6888}, {-4, 4096, 7512}, {0, 4096, 4096},
        {1, 8192, 8192}, {-1, 8192, 8192}, {-2, 1, 127},
        {2, 0, 0}, {-4, 0, 0},
        // Beyond the curves' end a harder press gets the top of the curve:
        // never a negative square root, never a runaway power.
        {2, 8193, 8192}, {1, 9000, 8192}, {-1, 9000, 8192}, {-2, 65535, 8192}, {3, 20000, 8192},
        {4, 100000, 8192}, {-4, 0xFFFFFFFFu, 8192}, {0, 9000, 9000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurveDown::curvePressure(c.factor, c.pressure), c.expected)
            << "factor " << c.factor << ", pressure " << c.pressure;
}
