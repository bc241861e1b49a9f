/*
 * Takes the configurable log from settings text to finished lines. A temporary ini file goes
 * through setUpLogging, which fills loggerList, and the lines are read back either from a log file
 * or through an exception handler that overhears debug prints. Caught lines gather in one static
 * vector shared by all tests here, so a test that reads it clears it before logging. File contents
 * are compared after tearDownLogging, and the fixture's destructor calls that function once more,
 * so a repeated tear-down has to be harmless.
 */
#include "diag/LogCalls.h"
#include "frame/SettingsFile.h"
#include "frame/TextUtil.h"
#include "frame/Wintab.h"
#include "info/WTInfo.h"
#include "common/DriverFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>
#include <vector>

using namespace WT;

namespace {

// GetTempPathW ends its result with a backslash, so callers append a file name directly.
std::wstring tempFolder() {
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    return path;
}

// What the debugger output receives: the text of every debug-print event.
std::vector<std::string>& debuggerOutput() {
    static std::vector<std::string> lines;
    return lines;
}

// OutputDebugStringA raises an exception whose second parameter is the address of the text, which
// lets the test listen without a debugger attached.
LONG CALLBACK catchDebugPrint(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    if (r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2) {
        const char* text = reinterpret_cast<const char*>(r->ExceptionInformation[1]);
        std::string line(text ? text : "");
        // Only the configurable log's lines; the system adds its own.
        if (line.rfind("[", 0) == 0) debuggerOutput().push_back(line);
    }
    // The handler only observes. Passing every exception on lets the debug print finish in its
    // usual way and leaves real faults to their own handlers.
    return EXCEPTION_CONTINUE_SEARCH;
}

// A settings file of the test's own, with a temporary log folder.
class LogSettings : public ::testing::Test {
protected:
    LogSettings() {
        settingsPath_ = tempFolder() + L"wt_logtest_" + std::to_wstring(GetCurrentProcessId()) + L".ini";
        // A nonzero first argument puts this handler at the front of the vectored list, ahead of
        // those registered earlier.
        handler_ = AddVectoredExceptionHandler(1, catchDebugPrint);
    }
    // A failed ASSERT can leave a test before its own tear-down, so logging is shut here first,
    // before its files are deleted.
    ~LogSettings() override {
        tearDownLogging();
        RemoveVectoredExceptionHandler(handler_);
        DeleteFileW(settingsPath_.c_str());
        for (const auto& f : logFiles_) DeleteFileW(f.c_str());
    }
    SettingsFile settings(const std::string& content) {
        writeFile(settingsPath_, content);
        return SettingsFile(settingsPath_);
    }
    // The path is noted for deletion before the file exists, so it is also removed when the test
    // fails halfway.
    std::wstring logFile(const std::wstring& name) {
        logFiles_.push_back(tempFolder() + name);
        return logFiles_.back();
    }

    std::wstring settingsPath_;
    std::vector<std::wstring> logFiles_;
    void* handler_ = nullptr;
};

// One line of the pattern "[%H:%M:%S][%L][th:%t] %v", as a regular expression.
std::string expectedLine(char level, const std::string& text) {
    // The text goes in as a regular expression, so callers escape parentheses and braces
    // themselves. Level W and text "two" on thread 12 must match a line like "[07:08:09][W][th:12]
    // two" with its line end.
    return std::string(R"(\[\d\d:\d\d:\d\d\]\[)") + level + R"(\]\[th:)" + std::to_string(GetCurrentThreadId()) +
           R"(\] )" + text + "\r\n";
}

bool matches(const std::string& line, char level, const std::string& text) {
    return std::regex_match(line, std::regex(expectedLine(level, text)));
}

} // namespace

// Which loggers exist, and which lines reach the debugger output, by settings.
TEST_F(LogSettings, SwitchesAndLevelsDecideWhatTheDebuggerOutputReceives) {
    struct Case {
        const char* name;
        std::string content;
        size_t loggers;
        bool warnShown;
        bool debugShown;
    };
    const Case cases[] = {
        {"no log section", "[performance]\r\non=yes\r\n", 0, false, false},
        {"on with debugger output, default level", "[log]\r\non=yes\r\nods=yes\r\n", 1, true, false},
        {"level debug between blanks", "[log]\r\non=yes\r\nods=yes\r\nlevel= \tDebug  \r\n", 1, true, true},
        {"level warn", "[log]\r\non=yes\r\nods=yes\r\nlevel=WARN\r\n", 1, true, false},
        {"level error", "[log]\r\non=yes\r\nods=yes\r\nlevel=error\r\n", 1, false, false},
        {"unknown level is info", "[log]\r\non=yes\r\nods=yes\r\nlevel=verbose\r\n", 1, true, false},
        {"file without a path", "[log]\r\non=yes\r\nfile=yes\r\nlevel=debug\r\n", 0, false, false},
        {"master switch off", "[log]\r\non=no\r\nods=yes\r\nfile=yes\r\nlevel=debug\r\nfile_path=C:\\x.log\r\n", 0,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        debuggerOutput().clear();
        // Each case sets up and tears down its own loggers, so none carries over into the next
        // count of loggerList.
        setUpLogging(settings(c.content));
        EXPECT_EQ(loggerList.size(), c.loggers);
        logDebug("debug line %d", 1);
        logWarn("warn line %s", "two");
        tearDownLogging();
        std::vector<std::string> expected;
        if (c.debugShown) expected.push_back("D debug line 1");
        if (c.warnShown) expected.push_back("W warn line two");
        ASSERT_EQ(debuggerOutput().size(), expected.size());
        // The first character is the level and the text starts at index 2: "W warn line two"
        // splits into 'W' and "warn line two".
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(matches(debuggerOutput()[i], expected[i][0], expected[i].substr(2))) << debuggerOutput()[i];
        EXPECT_FALSE(logOn) << "calls after the tear-down must stay silent";
    }
}

// The file logger: its path takes every %pid% and %pname%; its lines follow
// the pattern and are on disk after the tear-down.
TEST_F(LogSettings, FileLinesFollowThePatternInAFileNamedAfterTheProcess) {
    std::wstring pid = std::to_wstring(GetCurrentProcessId());
    std::wstring path = logFile(L"wtlog_" + pid + L"_" + pid + L"_wintab_tests.log");
    // A file left by an earlier run would add lines and break the match over the whole file.
    DeleteFileW(path.c_str());
    std::string pattern = toNarrow(tempFolder()) + "wtlog_%pid%_%pid%_%pname%.log";
    setUpLogging(settings("[log]\r\non=yes\r\nfile=yes\r\nlevel=warn\r\nfile_path=" + pattern + "\r\n"));
    ASSERT_EQ(loggerList.size(), 1u);
    logDebug("dropped %d", 1);
    logWarn("kept %s %d%%", "text", 100);
    // The formatted result must not be taken as a format again, neither for its percent sign nor
    // for its braces.
    logWarn("%s", "100% literal {} braces");
    tearDownLogging();
    ASSERT_TRUE(fileExists(path));
    std::string text = readFile(path);
    // regex_match has to cover the whole file, so this also proves that the debug line was dropped
    // at level warn.
    std::regex whole(expectedLine('W', "kept text 100%") + expectedLine('W', R"(100% literal \{\} braces)"));
    EXPECT_TRUE(std::regex_match(text, whole)) << text;
}

TEST_F(LogSettings, ALogFileThatCannotBeCreatedLeavesTheDebuggerOutputWorking) {
    std::string missing = toNarrow(tempFolder()) + "no such folder\\deeper\\x_%pid%.log";
    debuggerOutput().clear();
    setUpLogging(settings("[log]\r\non=yes\r\nods=yes\r\nfile=yes\r\nfile_path=" + missing + "\r\n"));
    // Only the debugger output logger remains; the file logger that could not open its file is not
    // counted.
    EXPECT_EQ(loggerList.size(), 1u);
    logWarn("still here");
    tearDownLogging();
    ASSERT_EQ(debuggerOutput().size(), 1u);
    EXPECT_TRUE(matches(debuggerOutput()[0], 'W', "still here"));
}

TEST_F(LogSettings, LongTextsAreCutAt2047Characters) {
    std::wstring path = logFile(L"wtlog_long.log");
    DeleteFileW(path.c_str());
    setUpLogging(settings("[log]\r\non=yes\r\nfile=yes\r\nfile_path=" + toNarrow(path) + "\r\n"));
    // The limit applies to the message alone: of 3000 characters 2047 remain, and the prefix and
    // line end come on top.
    std::string text(3000, 'a');
    logWarn("%s", text.c_str());
    tearDownLogging();
    EXPECT_TRUE(std::regex_match(readFile(path), std::regex(expectedLine('W', std::string(2047, 'a')))));
}

// The orientation query is logged at debug level, only when it copies.
TEST_F(LogSettings, OrientationQueryIsLoggedWhenItCopies) {
    std::wstring path = logFile(L"wtlog_orientation.log");
    DeleteFileW(path.c_str());
    setUpLogging(settings("[log]\r\non=yes\r\nfile=yes\r\nlevel=debug\r\nfile_path=" + toNarrow(path) + "\r\n"));
    AXIS axes[3];
    // A null buffer only asks for the size, three AXIS structures of 16 bytes. It must leave no
    // line, as the file is matched against a single one.
    EXPECT_EQ(WTInfoW(WTI_DEVICES, 17, nullptr), 48u);
    EXPECT_EQ(WTInfoW(WTI_DEVICES, 17, axes), 48u);
    tearDownLogging();
    EXPECT_TRUE(std::regex_match(
        readFile(path), std::regex(expectedLine('D', R"(WTInfoT\(ORIEN\): 0=\(0, 3600, 235929600, 3\), )"
                                                     R"(1=\(-900, 900, 235929600, 3\), 2=\(0, 3600, 235929600, 3\))"))));
}
