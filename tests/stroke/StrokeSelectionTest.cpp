/*
 * Checks which algorithm a StrokeStage registers for each "dev." section of a settings file, and
 * how the factors in it are read. Most tests write a small file, load it and look the result up by
 * key, then cast it to its concrete type to see the values it took. Some also send a stroke
 * through the stage, where the device id selects the section, to show that the loaded factor
 * shapes the output. Unreadable input has two outcomes: sharpen_end3 and curve_down fall back to a
 * default, while sharpen_end4 is not registered.
 */
#include "stroke/BufferedStrokeAlgorithm.h"
#include "stroke/CurveDown.h"
#include "stroke/SharpenEnd3.h"
#include "stroke/SharpenEnd4.h"
#include "stroke/StrokeStage.h"
#include "support/DecimalCommaLocale.h"
#include "support/EnvironmentNotReady.h"
#include "support/StrokeFixtures.h"

#include <gtest/gtest.h>

using namespace WT;

namespace {

using Pressures = std::vector<uint32_t>;

// The algorithm loaded from a settings file that holds the one section.
struct Loaded {
    // The members are constructed before the body runs, so folder and stage are ready for load().
    // The folder is declared first and so outlives the stage.
    Loaded(const std::string& ini) { stage.load(folder.settings(ini)); }
    ScratchFolder folder;
    StrokeStage stage;
};

// Returns just the pressures released during this call, since the producer is new each time.
// Points still waiting in an algorithm's window are missing from the result, so inputs end with a
// lift-off that completes the window.
Pressures stroke(StrokeStage& stage, uint32_t deviceId, const Pressures& input) {
    TabletInfo info = tabletWithId(deviceId);
    RecordingPutter producer;
    for (uint32_t p : input) stage.put(&info, penReport(p), producer);
    return producer.pressures();
}

} // namespace

// The ids tell the algorithms apart and the window size is how many points each holds back.
// Sharpen_End4 needs its factors here, or it would not be registered. The last case shows that
// blanks around the name are dropped.
TEST(StrokeSelection, EveryNameIgnoringCaseGivesItsAlgorithm) {
    struct Case {
        const char* section;
        uint32_t id;
        uint32_t windowSize;
    } cases[] = {
        {"algorithm=flattern_end", 1, 3},
        {"algorithm=SHARPEN_END3", 2, 3},
        {"algorithm=Sharpen_End4\nfactors=0.9,0.6,0.3", 3, 4},
        {"algorithm=forward_tail", 4, 3},
        {"algorithm=Curve_Down", 5, 3},
        {"algorithm=  curve_down  ", 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        Loaded loaded(std::string("[dev.7]\n") + c.section + "\n");
        ASSERT_EQ(loaded.stage.registeredCount(), 1u);
        // The cast also gives null when nothing is registered under the key, so the next check
        // covers both failures.
        auto* algorithm = dynamic_cast<BufferedStrokeAlgorithm*>(loaded.stage.registered(L"7"));
        ASSERT_NE(algorithm, nullptr);
        EXPECT_EQ(algorithm->id(), c.id);
        EXPECT_EQ(algorithm->windowSize(), c.windowSize);
        EXPECT_TRUE(algorithm->points().empty());
    }
}

// A section that names nothing usable is skipped and leaves the others alone.
TEST(StrokeSelection, UnusableSectionsRegisterNothing) {
    // Sections 2 to 5 fail in turn by an unknown name, an empty name, no algorithm line and two
    // factors where three are needed. Sections 1 and 6 remain, on both sides of the failed ones.
    Loaded loaded("[dev.1]\nalgorithm=flattern_end\n"
                  "[dev.2]\nalgorithm=sharpen_end5\n"
                  "[dev.3]\nalgorithm=\n"
                  "[dev.4]\nfactor=2\n"
                  "[dev.5]\nalgorithm=sharpen_end4\nfactors=0.9,0.6\n"
                  "[dev.6]\nalgorithm=curve_down\nfactor=1\n");
    EXPECT_EQ(loaded.stage.registeredCount(), 2u);
    for (const wchar_t* key : {L"2", L"3", L"4", L"5"}) EXPECT_EQ(loaded.stage.registered(key), nullptr) << key;
    ASSERT_NE(loaded.stage.registered(L"1"), nullptr);
    EXPECT_EQ(loaded.stage.registered(L"1")->id(), 1u);
    ASSERT_NE(loaded.stage.registered(L"6"), nullptr);
    EXPECT_EQ(loaded.stage.registered(L"6")->id(), 5u);
    // The device of a failed section gets the pass-through.
    EXPECT_EQ(stroke(loaded.stage, 5, {800, 600, 300, 0}), (Pressures{800, 600, 300, 0}));
}

// "dev." in any case starts an algorithm section; the key is the rest of the
// name as written.
TEST(StrokeSelection, SectionNamesStartingWithDevDotCount) {
    Loaded loaded("[device]\nalgorithm=flattern_end\n"
                  "[dev7]\nalgorithm=flattern_end\n"
                  "[xdev.7]\nalgorithm=flattern_end\n"
                  "[DEV.pen]\nalgorithm=forward_tail\n"
                  "[Dev.Pen]\nalgorithm=curve_down\n"
                  "[dEv.12]\nalgorithm=sharpen_end3\n"
                  "[dev.]\nalgorithm=flattern_end\n");
    // The four keys are "pen", "Pen", "12" and the empty one from "[dev.]".
    EXPECT_EQ(loaded.stage.registeredCount(), 4u);
    ASSERT_NE(loaded.stage.registered(L"pen"), nullptr);
    EXPECT_EQ(loaded.stage.registered(L"pen")->id(), 4u);
    // Keys differ by case even where the profile reader does not: "Dev.Pen"
    // reads the first of the two sections.
    ASSERT_NE(loaded.stage.registered(L"Pen"), nullptr);
    EXPECT_EQ(loaded.stage.registered(L"Pen")->id(), 4u);
    ASSERT_NE(loaded.stage.registered(L"12"), nullptr);
    EXPECT_EQ(loaded.stage.registered(L"12")->id(), 2u);
    EXPECT_NE(loaded.stage.registered(L""), nullptr);
    // "ice" would be the key of "[device]" if "dev" without its dot were enough. In the same way
    // "7" would come from "[dev7]", or from "[xdev.7]" if the prefix could stand anywhere.
    EXPECT_EQ(loaded.stage.registered(L"ice"), nullptr);
    EXPECT_EQ(loaded.stage.registered(L"7"), nullptr);
}

// Both sections are accepted under the key 7, the later one replacing the
// earlier; the profile reader answers both from the first section.
TEST(StrokeSelection, ALaterSectionWithTheSameKeyReplacesTheEarlier) {
    Loaded loaded("[DEV.7]\nalgorithm=Curve_Down\nfactor=2\n[dev.7]\nalgorithm=flattern_end\n");
    EXPECT_EQ(loaded.stage.registeredCount(), 1u);
    ASSERT_NE(loaded.stage.registered(L"7"), nullptr);
    // Id 5 is curve_down, from the first section, although the section that registered last names
    // flattern_end.
    EXPECT_EQ(loaded.stage.registered(L"7")->id(), 5u);
}

// A path without a file is not an error: load() returns and the stage has no algorithms.
TEST(StrokeSelection, NoSettingsFileRegistersNothing) {
    ScratchFolder folder;
    StrokeStage stage;
    stage.load(SettingsFile(folder.file(L"missing.ini")));
    EXPECT_EQ(stage.registeredCount(), 0u);
}

// Readable numbers are clamped to 0.1 to 10, so 20 becomes 10 and -3 becomes 0.1. Text after the
// number is ignored, as in "2.5x". What is no finite number, or does not fit a float, gives the
// default 0.5 and not the nearest limit: 1e39 is 0.5, not 10.
TEST(StrokeSelection, SharpenEnd3FactorIsReadClampedOrDefaulted) {
    struct Case {
        const char* line;
        float expected;
    } cases[] = {
        {"", 0.5f},
        {"factor=", 0.5f},
        {"factor=0.25", 0.25f},
        {"factor=  0.25  ", 0.25f},
        {"factor=2.5x", 2.5f},
        {"factor=abc", 0.5f},
        {"factor=20", 10.0f},
        {"factor=0.01", 0.1f},
        {"factor=-3", 0.1f},
        // Beyond what a float holds, either way: the default.
        {"factor=1e39", 0.5f},
        {"factor=-1e39", 0.5f},
        {"factor=1e-50", 0.5f},
        {"factor=inf", 0.5f},
        {"factor=nan", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Loaded loaded(std::string("[dev.7]\nalgorithm=sharpen_end3\n") + c.line + "\n");
        auto* algorithm = dynamic_cast<SharpenEnd3*>(loaded.stage.registered(L"7"));
        ASSERT_NE(algorithm, nullptr);
        EXPECT_FLOAT_EQ(algorithm->factor(), c.expected);
    }
    // And the factor is what shapes the end.
    Loaded big("[dev.7]\nalgorithm=sharpen_end3\nfactor=20\n");
    // The factor is clamped to 10 and the last point before the lift-off is multiplied by it: 700
    // * 10 = 7000.
    EXPECT_EQ(stroke(big.stage, 7, {900, 700, 0}), (Pressures{900, 7000, 0}));
    Loaded unreadable("[dev.7]\nalgorithm=sharpen_end3\nfactor=abc\n");
    EXPECT_EQ(stroke(unreadable.stage, 7, {900, 700, 0}), (Pressures{900, 350, 0}));
}

// There is no default and no clamping here: one bad piece makes the whole section unusable. The
// list needs exactly three pieces, each a number above zero that a float can hold. Semicolons do
// not separate, so "0.9;0.6;0.3" counts as a single piece.
TEST(StrokeSelection, SharpenEnd4NeedsThreePositiveFactors) {
    struct Case {
        const char* line;
        bool usable;
        float f0, f1, f2;
    } cases[] = {
        {"factors=0.9,0.6,0.3", true, 0.9f, 0.6f, 0.3f},
        {"factors=0.5, 0.3, 0.2", true, 0.5f, 0.3f, 0.2f},
        {"factors=0.9,0.6,0.3,", true, 0.9f, 0.6f, 0.3f},  // a trailing comma adds no piece
        {"factors=2x,1,3", true, 2.0f, 1.0f, 3.0f},
        {"", false, 0, 0, 0},
        {"factors=", false, 0, 0, 0},
        {"factors=0.9,0.6", false, 0, 0, 0},
        {"factors=0.9,0.6,0.3,0.1", false, 0, 0, 0},
        {"factors=0.9,-1,0.3", false, 0, 0, 0},
        {"factors=0.9,0,0.3", false, 0, 0, 0},
        {"factors=0.9,,0.3", false, 0, 0, 0},
        {"factors=0.9,abc,0.3", false, 0, 0, 0},
        {"factors=1e39,0.6,0.3", false, 0, 0, 0},
        {"factors=0.9,1e-50,0.3", false, 0, 0, 0},
        {"factors=inf,0.6,0.3", false, 0, 0, 0},
        {"factors=0.9;0.6;0.3", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Loaded loaded(std::string("[dev.7]\nalgorithm=sharpen_end4\n") + c.line + "\n");
        auto* algorithm = dynamic_cast<SharpenEnd4*>(loaded.stage.registered(L"7"));
        ASSERT_EQ(algorithm != nullptr, c.usable);
        // A null pointer gets here only in cases that expect it, and they have no factors to
        // compare.
        if (!algorithm) continue;
        EXPECT_FLOAT_EQ(algorithm->factors()[0], c.f0);
        EXPECT_FLOAT_EQ(algorithm->factors()[1], c.f1);
        EXPECT_FLOAT_EQ(algorithm->factors()[2], c.f2);
    }
}

// A host program with a decimal comma changes neither algorithm: factor=0.5
// is not read as 0 (and then kept at 0.1), and factors=0.9,0.6,0.3 not as
// zeros that leave the algorithm out.
TEST(StrokeSelection, FactorsReadTheSameUnderADecimalCommaLocale) {
    // Has to be in force before the settings are loaded, because the factors are turned into
    // numbers during the load.
    DecimalCommaLocale locale;
    if (!locale.active()) throwNotReady("no locale with a decimal comma in this prefix");
    Loaded three("[dev.7]\nalgorithm=sharpen_end3\nfactor=0.5\n");
    // 700 * 0.5 = 350. A factor cut to 0 and raised to 0.1 would give 70 instead.
    EXPECT_EQ(stroke(three.stage, 7, {900, 700, 0}), (Pressures{900, 350, 0}));
    Loaded four("[dev.7]\nalgorithm=sharpen_end4\nfactors=0.9, 0.6, 0.3\n");
    EXPECT_EQ(stroke(four.stage, 7, {800, 600, 300, 0}), (Pressures{720, 360, 90, 0}));
}

// The factor is a whole number kept within -4 to 4, so 9 becomes 4 and "2.5x" stops at the point
// and gives 2. Missing or unreadable text gives 0, which leaves pressures as they are. A value
// beyond 32 bits also gives 0 and is not clamped, so 99999999999 does not become 4.
TEST(StrokeSelection, CurveDownFactorIsReadClampedOrDefaulted) {
    struct Case {
        const char* line;
        int32_t expected;
    } cases[] = {
        {"", 0},
        {"factor=2", 2},
        {"factor=-3", -3},
        {"factor=2.5x", 2},
        {"factor=x", 0},
        {"factor=9", 4},
        {"factor=-9", -4},
        {"factor=99999999999", 0},  // beyond 32 bits: the default
        {"factor=-99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Loaded loaded(std::string("[dev.7]\nalgorithm=curve_down\n") + c.line + "\n");
        // The type is checked before the factor, so a section that was not registered stops the
        // test here and not at a null pointer.
        auto* algorithm = dynamic_cast<CurveDown*>(loaded.stage.registered(L"7"));
        ASSERT_NE(algorithm, nullptr);
        EXPECT_EQ(algorithm->factor(), c.expected);
    }
}
