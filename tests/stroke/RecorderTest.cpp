/*
 * Checks what a StrokeStage writes to its stroke log while points pass through it to a producer.
 * The fixture tests feed pressures or full reports, then compare the log text, the points the
 * observer still holds and the pressures that reached the producer. One stage lives through a
 * whole fixture test and keeps its open stroke from one call to the next, so the order of the
 * calls matters. The two tests at the end work on the real driver folder and skip when it is
 * missing.
 */
#include "frame/Paths.h"
#include "frame/ScopeExit.h"
#include "stroke/StrokeStage.h"
#include "support/StrokeFixtures.h"

#include <gtest/gtest.h>

#include <regex>

using namespace WT;

namespace {

using Pressures = std::vector<uint32_t>;

// A constant time makes the block header predictable, so tests can compare the log as exact text.
std::wstring fixedTime() { return L"2024-03-05 07:08:09"; }

// Positions are signed here so that cases can be written with negative values, as they appear in
// the log.
struct Report {
    uint32_t pressure;
    int32_t x, y;
};

// A stage with a recorder writing into a scratch folder at a fixed time.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        logPath = folder.file(L"stroke.log");
        stage.observer().setFilePath(logPath);
        stage.observer().setTimeText(fixedTime);
    }
    void load(const std::string& ini) { stage.load(folder.settings(ini)); }
    // Device id 7 matches the key of a "[dev.7]" section given to load(). The casts wrap negative
    // positions, so -200 travels as 4294967096 and has to come out of the log as -200 again.
    void put(const std::vector<Report>& reports) {
        TabletInfo info = tabletWithId(7);
        for (const Report& r : reports)
            stage.put(&info, penReport(r.pressure, static_cast<uint32_t>(r.x), static_cast<uint32_t>(r.y)), producer);
    }
    // Each pressure is a put of its own at the same position, so a stroke may be spread over
    // several calls.
    void putPressures(const Pressures& pressures) {
        for (uint32_t p : pressures) put({{p, 10, 20}});
    }

    // Members are destroyed in reverse order, so the stage is gone before the folder that holds
    // its log.
    ScratchFolder folder;
    std::wstring logPath;
    StrokeStage stage;
    RecordingPutter producer;
};

} // namespace

// Hover points are not kept; a block holds the stroke from its first point
// with pressure to its lift-off, and each block is appended.
TEST_F(RecorderTest, WritesEachFinishedStrokeAsABlock) {
    stage.setRecording(true, true);
    // Four of the six reports make the block: 300, 500, 200 and the lift-off. The last report has
    // no pressure and no open stroke, so it starts no block.
    put({{0, 1, 1}, {300, 100, -200}, {500, 110, -210}, {200, 120, -220}, {0, 130, -230}, {0, 140, -240}});
    put({{700, -5, 6}, {0, -7, 8}});
    EXPECT_EQ(producer.pressures(), (Pressures{0, 300, 500, 200, 0, 0, 700, 0}));
    EXPECT_EQ(readWholeFile(logPath),
              "//{{BEGIN_STROKE(time=2024-03-05 07:08:09, points=4)\r\n"
              "x=100, y=-200, ps=300, ps0=300\r\n"
              "x=110, y=-210, ps=500, ps0=500\r\n"
              "x=120, y=-220, ps=200, ps0=200\r\n"
              "x=130, y=-230, ps=0, ps0=0\r\n"
              "//}}END_STROKE\r\n"
              "\r\n"
              "//{{BEGIN_STROKE(time=2024-03-05 07:08:09, points=2)\r\n"
              "x=-5, y=6, ps=700, ps0=700\r\n"
              "x=-7, y=8, ps=0, ps0=0\r\n"
              "//}}END_STROKE\r\n"
              "\r\n");
}

// The recorder sees what the algorithm releases: rewritten pressures beside
// the received ones, and a block only once the lift-off is released.
TEST_F(RecorderTest, RecordsThePointsAsTheAlgorithmReleasesThem) {
    load("[dev.7]\nalgorithm=flattern_end\n");
    stage.setRecording(true, true);
    // The window holds three points, so the fourth pushes out just the first hover point. Neither
    // 900 nor 200 has been released yet, hence no log.
    putPressures({0, 0, 900, 200});
    EXPECT_FALSE(fileExists(logPath));
    // The lift-off completes the window 900, 200, 0. The end rule turns 200 into 450, half of 900,
    // and releases the three together, which closes the block.
    putPressures({0});
    EXPECT_EQ(readWholeFile(logPath),
              "//{{BEGIN_STROKE(time=2024-03-05 07:08:09, points=3)\r\n"
              "x=10, y=20, ps=900, ps0=900\r\n"
              "x=10, y=20, ps=450, ps0=200\r\n"
              "x=10, y=20, ps=0, ps0=0\r\n"
              "//}}END_STROKE\r\n"
              "\r\n");
}

// The first switch decides whether points are held, the second whether a finished stroke reaches
// the file. Saving without recording therefore writes nothing.
TEST_F(RecorderTest, SwitchesDecideWhatIsKeptAndWritten) {
    struct Case {
        bool on, save;
        size_t heldMidStroke;
        bool written;
    } cases[] = {{false, false, 0, false}, {false, true, 0, false}, {true, false, 2, false}, {true, true, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on=" << c.on << " save=" << c.save);
        StrokeStage fresh;
        fresh.observer().setFilePath(logPath);
        fresh.setRecording(c.on, c.save);
        RecordingPutter sink;
        TabletInfo info = tabletWithId(7);
        // The leading 0 uses up the very first point, which is never recorded. Without it 300
        // would be lost and one point held instead of two.
        for (uint32_t p : {0u, 300u, 400u}) fresh.put(&info, penReport(p), sink);
        EXPECT_EQ(fresh.observer().strokePoints().size(), c.heldMidStroke);
        fresh.put(&info, penReport(0), sink);
        // The lift-off empties the held stroke even when it is not written.
        EXPECT_TRUE(fresh.observer().strokePoints().empty());
        EXPECT_EQ(sink.pressures(), (Pressures{0, 300, 400, 0}));
        EXPECT_EQ(fileExists(logPath), c.written);
        // Every case shares the path, so a log left behind would count as written in a later case.
        DeleteFileW(logPath.c_str());
    }
}

// The very first point is never recorded, and a stroke whose lift-off never
// came (time-out while touching) goes on with the next points with pressure.
TEST_F(RecorderTest, StrokesAreCutOnlyByPointsWithoutPressure) {
    stage.setRecording(true, true);
    // 500 is the very first point and is skipped, which leaves 600 and the lift-off: points=2.
    putPressures({500, 600, 0});
    putPressures({0, 300, 400});  // the pen leaves while touching
    // 450 joins the open 300 and 400, and the lift-off makes it points=4.
    putPressures({450, 0});
    std::string text = readWholeFile(logPath);
    EXPECT_EQ(text,
              "//{{BEGIN_STROKE(time=2024-03-05 07:08:09, points=2)\r\n"
              "x=10, y=20, ps=600, ps0=600\r\n"
              "x=10, y=20, ps=0, ps0=0\r\n"
              "//}}END_STROKE\r\n"
              "\r\n"
              "//{{BEGIN_STROKE(time=2024-03-05 07:08:09, points=4)\r\n"
              "x=10, y=20, ps=300, ps0=300\r\n"
              "x=10, y=20, ps=400, ps0=400\r\n"
              "x=10, y=20, ps=450, ps0=450\r\n"
              "x=10, y=20, ps=0, ps0=0\r\n"
              "//}}END_STROKE\r\n"
              "\r\n");
}

TEST_F(RecorderTest, ClearDropsAnOpenStrokeUnwritten) {
    stage.setRecording(true, true);
    putPressures({0, 300, 400});
    stage.clear();
    EXPECT_TRUE(stage.observer().strokePoints().empty());
    EXPECT_FALSE(fileExists(logPath));
}

// A log beyond 10 MiB is started afresh; one of exactly 10 MiB is appended to.
TEST_F(RecorderTest, OversizedLogIsDiscardedBeforeAppending) {
    const std::string block =
        "//{{BEGIN_STROKE(time=2024-03-05 07:08:09, points=2)\r\n"
        "x=10, y=20, ps=300, ps0=300\r\n"
        "x=10, y=20, ps=0, ps0=0\r\n"
        "//}}END_STROKE\r\n"
        "\r\n";
    stage.setRecording(true, true);
    // 10 MiB is 10 * 1024 * 1024 = 10485760 bytes, so the sizes stand on either side of the limit.
    for (size_t size : {size_t(10485761), size_t(10485760)}) {
        SCOPED_TRACE(size);
        folder.write(L"stroke.log", std::string(size, 'a'));
        putPressures({0, 300, 0});
        std::string text = readWholeFile(logPath);
        if (size > 10485760) {
            EXPECT_EQ(text, block);
        } else {
            // Must be an ASSERT: substr throws when the text is shorter than the start position.
            ASSERT_EQ(text.size(), size + block.size());
            EXPECT_EQ(text.substr(size), block);
        }
    }
}

// A log that cannot be opened costs the stroke, never a packet, and the next
// stroke is recorded as usual.
TEST_F(RecorderTest, UnwritableLogNeverFailsAPut) {
    stage.setRecording(true, true);
    ScratchFolder other;
    std::wstring folderAsFile = other.file(L"taken");
    CreateDirectoryW(folderAsFile.c_str(), nullptr);
    // Two ways to fail: the parent folder does not exist, or a directory already has the log's
    // name.
    const std::wstring unwritable[] = {L"C:\\no such folder\\deeper\\stroke.log", folderAsFile};
    for (const std::wstring& path : unwritable) {
        stage.observer().setFilePath(path);
        putPressures({0, 300, 400, 0});
        EXPECT_TRUE(stage.observer().strokePoints().empty());
    }
    RemoveDirectoryW(folderAsFile.c_str());
    EXPECT_EQ(producer.pressures(), (Pressures{0, 300, 400, 0, 0, 300, 400, 0}));
    stage.observer().setFilePath(logPath);
    // The stage has seen points before, so 500 is not its first and is recorded without a hover
    // point in front.
    putPressures({500, 0});
    EXPECT_NE(readWholeFile(logPath).find("points=2"), std::string::npos);
}

// Without replacements the log is "stroke.log" in the driver folder, stamped
// with the local time.
TEST(Recorder, WritesIntoTheDriverFolderWithTheLocalTime) {
    std::wstring path = settingsFolderPath(L"stroke.log");
    if (!fileExists(settingsFolderPath(L""))) GTEST_SKIP() << "no driver folder in this prefix";
    // An earlier log would stay in front of the new block, and regex_match has to match the whole
    // text.
    DeleteFileW(path.c_str());
    StrokeStage stage;
    stage.setRecording(true, true);
    RecordingPutter producer;
    // A null tablet info is accepted: the points still reach the recorder.
    for (uint32_t p : {0u, 300u, 0u}) stage.put(nullptr, penReport(p), producer);
    std::string text = readWholeFile(path);
    DeleteFileW(path.c_str());
    EXPECT_TRUE(std::regex_match(text, std::regex("//\\{\\{BEGIN_STROKE\\(time=\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d, "
                                                  "points=2\\)\r\nx=0, y=0, ps=300, ps0=300\r\nx=0, y=0, ps=0, "
                                                  "ps0=0\r\n//\\}\\}END_STROKE\r\n\r\n")))
        << text;
}

TEST(Recorder, MissingDriverFolderNeverFailsAPut) {
    std::wstring folder = settingsFolderPath(L"");
    folder.pop_back();  // the trailing backslash
    const std::wstring aside = folder + L".aside";
    if (!MoveFileW(folder.c_str(), aside.c_str())) GTEST_SKIP() << "no driver folder to move aside";
    // Set up only after the move succeeded. It puts the folder back however the test ends, even
    // when an exception leaves it early.
    const auto putBack = scopeExit([&] { MoveFileW(aside.c_str(), folder.c_str()); });
    StrokeStage stage;
    stage.setRecording(true, true);
    RecordingPutter producer;
    for (uint32_t p : {0u, 300u, 400u, 0u}) stage.put(nullptr, penReport(p), producer);
    EXPECT_EQ(producer.pressures(), (Pressures{0, 300, 400, 0}));
    EXPECT_TRUE(stage.observer().strokePoints().empty());
    // The recorder must not create the folder itself to get its log written.
    EXPECT_FALSE(fileExists(settingsFolderPath(L"stroke.log")));
}
