/*
 * Runs the tablet library inside real processes and checks what loading and unloading it leaves
 * behind. One test loads it into the test program itself; the others start helper programs and
 * judge by their printed lines, exit codes or the files found in the driver folder. The settings
 * file in that folder decides what the library switches on, so a test writes or deletes it before
 * it starts the loader. The export test compares three sets: what the DLL exports, what its
 * definition list names and a fixed table.
 */
#include "frame/UniqueHandle.h"
#include "support/ChildProcess.h"
#include "common/DriverFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace WT;

namespace {

// Handles nothing and passes every exception on; the crash filter test needs it for its address,
// which it can recognise again.
LONG WINAPI hostFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

const std::wstring settingsFile = L"wintab32.ini";
const std::wstring reportFile = L"performance.log";

// Every line of the loader's output, up to its end.
std::vector<std::string> runLoader(const std::vector<std::wstring>& args, DWORD* exitCode = nullptr,
                                   DWORD timeoutMs = 60000) {
    ChildProcess loader(L"wtloader.exe", args);
    std::vector<std::string> lines;
    // A loader that did not start gives no lines and leaves exitCode as the caller set it.
    if (!loader.started()) return lines;
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool ended = false;
    while (GetTickCount64() < deadline) {
        std::string line = loader.readLine(200);
        // An empty read counts as nothing to read yet, so a blank line from the loader is dropped
        // as well.
        if (!line.empty()) {
            lines.push_back(line);
            continue;
        }
        // The pipe may outlive the process; what is left is read once it ended.
        if (ended) break;
        // A wait of 0 ms only polls. The loop leaves at the next empty read after this turns true,
        // so lines written between the last read and the exit are still collected.
        ended = WaitForSingleObject(loader.handle(), 0) == WAIT_OBJECT_0;
    }
    // Comes on top of timeoutMs: with the defaults a call can take about 65 seconds.
    DWORD code = loader.wait(5000);
    if (exitCode) *exitCode = code;
    return lines;
}

// "name a b" lines of the loader as name -> (a, b).
std::map<std::string, std::pair<unsigned long long, unsigned long long>> pairs(const std::vector<std::string>& lines) {
    std::map<std::string, std::pair<unsigned long long, unsigned long long>> out;
    for (const auto& line : lines) {
        char name[32] = {};
        unsigned long long a = 0, b = 0;
        // "cycles 1000 failures 0" fits the first pattern, leaves name empty and is stored under
        // "cycles" as (1000, 0). A line such as "handles 90 92" fails there at its first letter
        // and goes to the second pattern. Other lines are skipped, and a repeated name keeps its
        // last values.
        if (std::sscanf(line.c_str(), "cycles %llu failures %llu", &a, &b) == 2 ||
            std::sscanf(line.c_str(), "%31s %llu %llu", name, &a, &b) == 3)
            out[name[0] ? name : "cycles"] = {a, b};
    }
    return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const auto& line : lines)
        if (line == wanted) return true;
    return false;
}

unsigned long pidOf(const std::vector<std::string>& lines) {
    // 0 stands for "no pid line found"; callers compare with it before they build a file name from
    // the number.
    unsigned long pid = 0;
    for (const auto& line : lines)
        if (std::sscanf(line.c_str(), "pid %lu", &pid) == 1) return pid;
    return 0;
}

// The log path begins with wtload_ so that removeLoaderLogs finds the files by its wildcard. The
// placeholders give each process a log of its own.
const char* const fullSettings =
    "[log]\r\non=yes\r\nods=yes\r\nfile=yes\r\nlevel=debug\r\n"
    "file_path=C:\\Vorna Tablet\\wtload_%pname%_%pid%.log\r\n"
    "[performance]\r\non=yes\r\n[stroke]\r\non=yes\r\nsave=yes\r\n";

void removeLoaderLogs() {
    WIN32_FIND_DATAW found;
    WT::UniqueFindHandle search(FindFirstFileW(L"C:\\Vorna Tablet\\wtload_*", &found));
    if (!search) return;
    // FindFirstFileW has already delivered the first match, so the delete comes before the first
    // FindNextFileW. cFileName holds no folder, which is why the path is put together again.
    do DeleteFileW(driverFolderFile(found.cFileName).c_str());
    while (FindNextFileW(search.get(), &found));
}

class ModuleLoadFiles : public ::testing::Test {
protected:
    // Runs before files_ is destroyed, and also after a test that stopped at a failed ASSERT.
    ~ModuleLoadFiles() override { removeLoaderLogs(); }
    DriverFolderFiles files_{{settingsFile, reportFile}};
};

} // namespace

// Loading the library installs its crash filter; unloading puts the host's
// filter back, so no filter points into unloaded code.
TEST(ModuleLoad, UnloadRestoresTheHostsCrashFilter) {
    LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(hostFilter);
    WT::UniqueModule library(LoadLibraryW(WT::besideTestProgram(L"wintab32.dll").c_str()));
    const HMODULE dll = library.get();
    ASSERT_NE(dll, nullptr);
    ASSERT_NE(GetProcAddress(dll, "qx_wintab_Init"), nullptr) << "not our library";
    // Windows has no call that only reads the filter, so it is read by replacing it. The next line
    // puts it back at once, so that the unload finds the library's own filter in place.
    LPTOP_LEVEL_EXCEPTION_FILTER whileLoaded = SetUnhandledExceptionFilter(hostFilter);
    SetUnhandledExceptionFilter(whileLoaded);
    EXPECT_NE(whileLoaded, hostFilter);
    library.reset();
    // One call does two things: it gives the test program its earlier filter back and returns the
    // one the unload left, which must be hostFilter.
    EXPECT_EQ(SetUnhandledExceptionFilter(before), hostFilter);
}

// A thousand loads in one process, with everything the settings can switch
// on and with nothing: handles, thread-local slots, memory and the crash
// filter end where they started, up to a small fixed slack.
TEST_F(ModuleLoadFiles, AThousandLoadsLeaveTheProcessAsTheyFoundIt) {
    for (bool withSettings : {true, false}) {
        SCOPED_TRACE(withSettings ? "every switch on" : "no settings file");
        if (withSettings)
            writeFile(driverFolderFile(settingsFile), fullSettings);
        else
            DeleteFileW(driverFolderFile(settingsFile).c_str());
        auto lines = runLoader({L"cycle", L"1000"}, nullptr, 110000);
        auto values = pairs(lines);
        // Checked first because operator[] below would create a missing entry as (0, 0).
        ASSERT_EQ(values.count("cycles"), 1u) << "the loader gave no result";
        EXPECT_EQ(values["cycles"], std::make_pair(1000ull, 0ull)) << "loads that did not work";
        EXPECT_LE(values["handles"].second, values["handles"].first + 4);
        // Here a drop is the failure: 1000 falling to 999 passes, 998 does not. Adding 1 on the
        // left avoids subtracting from an unsigned number that may be 0.
        EXPECT_GE(values["tls"].second + 1, values["tls"].first);
        // The slack is 196608 for the whole run, so a steady loss of 200 on each of the 1000 loads
        // would already exceed it.
        EXPECT_LE(values["committed"].second, values["committed"].first + 192 * 1024);
        EXPECT_TRUE(contains(lines, "filter host"));
    }
}

// Whatever the settings file holds, the library loads, answers and unloads.
TEST_F(ModuleLoadFiles, LoadsWorksAndUnloadsWithAnySettingsFile) {
    const std::string longText(5000, 'x');
    // The 300 placeholders take 1500 characters; a process number of six digits turns them into
    // 1800, so the path outgrows its own setting.
    const std::string manyPids = [] {
        std::string s = "C:\\Vorna Tablet\\wtload_";
        for (int i = 0; i < 300; ++i) s += "%pid%";
        return s;
    }();
    // present tells a missing file from an empty one: when it is false the file is deleted and
    // content is not used.
    struct Case {
        const char* name;
        bool present;
        std::string content;
    };
    // The binary case passes its length, 20, because the text holds a null byte; without the
    // length the string would end after the first 7 characters.
    const Case cases[] = {
        {"no settings file", false, ""},
        {"empty settings file", true, ""},
        {"every switch on", true, fullSettings},
        {"log file in a missing folder", true,
         "[log]\r\non=yes\r\nods=yes\r\nfile=yes\r\nlevel=debug\r\nfile_path=C:\\no such folder\\x\\wt_%pid%.log\r\n"},
        {"very long values", true,
         "[log]\r\non=yes\r\nfile=yes\r\nlevel=" + longText + "\r\nfile_path=C:\\Vorna Tablet\\wtload_" + longText +
             "\r\n[performance]\r\non=" + longText + "\r\n[dev." + longText + "]\r\nalgorithm=" + longText + "\r\n"},
        {"path that grows on replacement", true, "[log]\r\non=yes\r\nfile=yes\r\nfile_path=" + manyPids + "\r\n"},
        {"huge numbers and odd names", true,
         "[log]\r\non=1\r\nods=ON\r\nfile=TRUE\r\nlevel=ERROR\r\nfile_path=\\\\?\\C:\\Vorna Tablet\\wtload_a:b*?.log\r\n"
         "[performance]\r\non=99999999999999999999\r\n[stroke]\r\non=yes\r\nsave=yes\r\n"
         "[dev.1]\r\nalgorithm=sharpen_end3\r\nfactor=1e999999\r\n[dev.2]\r\nalgorithm=curve_down\r\n"
         "factor=-99999999999999999999\r\n[dev.3]\r\nalgorithm=sharpen_end4\r\nfactors=1e40,-0,nan\r\n"},
        {"binary junk", true, std::string("\xff\xfe[log]\0on=yes\r\n\x01\x02\x03[", 20) + longText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.present)
            writeFile(driverFolderFile(settingsFile), c.content);
        else
            DeleteFileW(driverFolderFile(settingsFile).c_str());
        DWORD exitCode = 0;
        auto lines = runLoader({L"use"}, &exitCode);
        // These two lines also catch a loader that never started, since exitCode would then still
        // be 0.
        EXPECT_TRUE(contains(lines, "works 12"));
        EXPECT_TRUE(contains(lines, "unloaded"));
        EXPECT_EQ(exitCode, 0u);
        // Each run can leave a log under its own process number, so they are cleared per case and
        // not only when the fixture ends.
        removeLoaderLogs();
    }
}

// The attach line comes before the loggers exist; the detach line, whose
// text ends in a line feed, is written and followed by an empty line.
TEST_F(ModuleLoadFiles, OnlyTheDetachLineOfTheEntryPointIsLogged) {
    writeFile(driverFolderFile(settingsFile), fullSettings);
    auto lines = runLoader({L"use"});
    unsigned long pid = pidOf(lines);
    ASSERT_NE(pid, 0u);
    std::wstring log = driverFolderFile(L"wtload_wtloader_" + std::to_wstring(pid) + L".log");
    ASSERT_TRUE(fileExists(log)) << "no log file named after the process";
    std::string text = readFile(log);
    EXPECT_EQ(text.find("DLL_PROCESS_ATTACH"), std::string::npos);
    // The 0 after the module address is the reason code of DLL_PROCESS_DETACH. The \n belongs to
    // the message and the \r\n is the line end added after it. A search is enough, as other lines
    // may surround this one.
    std::regex detach(R"(\[\d\d:\d\d:\d\d\]\[D\]\[th:\d+\] DllMain\([0-9a-f]+, 0,\) DLL_PROCESS_DETACH\n\r\n)");
    EXPECT_TRUE(std::regex_search(text, detach)) << text;
}

// The order of the steps matters: the first two expect no report file at all, so they must come
// before the runs that create it.
TEST_F(ModuleLoadFiles, PerformanceReportIsAppendedAtEachUnloadWhenSwitchedOn) {
    const std::wstring report = driverFolderFile(reportFile);
    // Off: nothing written, however many timed calls ran.
    writeFile(driverFolderFile(settingsFile), "[performance]\r\non=no\r\n");
    runLoader({L"use"});
    EXPECT_FALSE(fileExists(report));
    // On, but no timed function ran: no block.
    writeFile(driverFolderFile(settingsFile), "[performance]\r\non=yes\r\n");
    runLoader({L"load"});
    EXPECT_FALSE(fileExists(report));
    // On: one block per unload, each with its own process.
    unsigned long first = pidOf(runLoader({L"use"}));
    unsigned long second = pidOf(runLoader({L"use"}));
    std::string text = readFile(report);
    std::regex block(
        R"(//\{\{BEGIN_PROCESS\(pid=(\d+), pname=wtloader\.exe, time=\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\)\r\n)"
        R"(name=WTInfoT\(\), times=2, total=\d+\.\d{6}, avg=\d+\.\d{6}, max=\d+\.\d{6}\r\n)"
        R"(//\}\}END_PROCESS\r\n\r\n)");
    std::vector<unsigned long> pids;
    size_t covered = 0;
    // Adds up the length of every matched block. Equality with the file size proves that nothing
    // stands between, before or after the blocks: two blocks of 150 characters in a file of 301
    // would fail.
    for (std::sregex_iterator it(text.begin(), text.end(), block), end; it != end; ++it) {
        pids.push_back(std::stoul((*it)[1].str()));
        covered += it->length();
    }
    // Finding both process numbers, in the order of the runs, shows that the second unload
    // appended and did not overwrite.
    EXPECT_EQ(pids, (std::vector<unsigned long>{first, second})) << text;
    EXPECT_EQ(covered, text.size()) << text;
}

namespace {

struct ExportEntry {
    std::string name;
    unsigned ordinal;
    // Sorts by ordinal and then by name, so two names sharing an ordinal both stay in a set and
    // show up as a difference.
    bool operator<(const ExportEntry& o) const { return ordinal < o.ordinal || (ordinal == o.ordinal && name < o.name); }
    bool operator==(const ExportEntry& o) const { return ordinal == o.ordinal && name == o.name; }
    // Lets a failed set comparison print entries as "WTClose @22".
    friend std::ostream& operator<<(std::ostream& out, const ExportEntry& e) {
        return out << e.name << " @" << e.ordinal;
    }
};

// Every export of the library, with its standard ordinal.
const std::vector<ExportEntry> expectedExports = {
    {"WTInfoA", 20}, {"WTInfoW", 1020},
    {"WTOpenA", 21}, {"WTOpenW", 1021}, {"WTClose", 22}, {"WTEnable", 40}, {"WTOverlap", 41}, {"WTConfig", 60},
    {"WTGetA", 61}, {"WTGetW", 1061}, {"WTSetA", 62}, {"WTSetW", 1062}, {"WTExtGet", 63}, {"WTExtSet", 64},
    {"WTSave", 65}, {"WTRestore", 66},
    {"WTPacketsGet", 23}, {"WTPacket", 24}, {"WTPacketsPeek", 80}, {"WTDataGet", 81}, {"WTDataPeek", 82},
    {"WTQueueSizeGet", 84}, {"WTQueueSizeSet", 85}, {"WTQueuePacketsEx", 200},
    {"WTMgrOpen", 100}, {"WTMgrClose", 101}, {"WTMgrContextEnum", 120}, {"WTMgrContextOwner", 121},
    {"WTMgrDefContext", 122}, {"WTMgrDefContextEx", 206}, {"WTMgrDeviceConfig", 140},
    {"WTMgrConfigReplaceExA", 202}, {"WTMgrConfigReplaceExW", 1202}, {"WTMgrPacketHookExA", 203},
    {"WTMgrPacketHookExW", 1023}, {"WTMgrPacketUnhook", 204}, {"WTMgrPacketHookNext", 205}, {"WTMgrExt", 180},
    {"WTMgrCsrEnable", 181}, {"WTMgrCsrButtonMap", 182}, {"WTMgrCsrPressureBtnMarks", 183},
    {"WTMgrCsrPressureBtnMarksEx", 201}, {"WTMgrCsrPressureResponse", 184}, {"WTMgrCsrExt", 185},
    {"WTMgrPacketHook", 160}, {"WTMgrPacketHookDefProc", 161},
    {"qx_wintab_Init", 10001}, {"qx_wintab_Uninit", 10002}, {"qx_wintab_SetTabletInfo", 10003},
    {"qx_wintab_SetDebugOut", 10004}, {"qx_wintab_IsControlCursor", 10005}, {"qx_wintab_Put", 10006},
    {"qx_wintab_OnTimeout", 10007},
};

// The export lines of the list: "Name [= Function] @ordinal", still to come
// when the line starts with ";;".
void readExportList(const std::string& text, std::set<ExportEntry>& active, std::set<ExportEntry>& toCome) {
    std::istringstream in(text);
    std::string line;
    // ";; WTMgrExt @180" goes to toCome as (WTMgrExt, 180); the same line indented and without
    // ";;" goes to active. A function after "=" is matched but not kept. The whole line must fit,
    // so headings, other comments and lines with extra words after the ordinal are skipped.
    std::regex entry(R"(^(;;)?\s+(\w+)(\s*=\s*\w+)?\s+@(\d+)\s*$)");
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::smatch m;
        if (!std::regex_match(line, m, entry)) continue;
        ExportEntry e{m[2].str(), static_cast<unsigned>(std::stoul(m[4].str()))};
        (m[1].matched ? toCome : active).insert(e);
    }
}

} // namespace

// The DLL exports exactly the active lines of its list; the list names every
// standard export with its ordinal, and an export may be missing only while
// its line is still marked as to come.
TEST(ModuleLoad, ExportsMatchTheListAndTheStandardNamesAndOrdinals) {
    std::set<ExportEntry> active, toCome;
    readExportList(readFile(besideTestProgram(L"wintab32.def")), active, toCome);
    // Stops here because every later comparison needs the list.
    ASSERT_FALSE(active.empty()) << "export list not found next to the test program";

    ChildProcess tool(L"wtexports.exe", {besideTestProgram(L"wintab32.dll")});
    std::set<ExportEntry> exported;
    for (std::string line = tool.readLine(); !line.empty(); line = tool.readLine()) {
        unsigned ordinal = 0;
        char name[128] = {};
        if (line.rfind("loaded ", 0) == 0) continue;
        // A line like "20 WTInfoA" is an export. A count such as "50 exports" has the same shape,
        // so that word is excluded by name.
        if (std::sscanf(line.c_str(), "%u %127s", &ordinal, name) == 2 && std::string(name) != "exports")
            exported.insert({name, ordinal});
    }
    EXPECT_EQ(tool.wait(), 0u);
    EXPECT_EQ(exported, active) << "the DLL and the active lines of its export list differ";

    std::set<ExportEntry> expected(expectedExports.begin(), expectedExports.end());
    // Active and coming lines are joined, so moving a line from one state to the other keeps this
    // check passing, while a wrong ordinal or a dropped name fails it.
    std::set<ExportEntry> listed = active;
    listed.insert(toCome.begin(), toCome.end());
    EXPECT_EQ(listed, expected) << "the export list does not hold the standard names and ordinals";
    for (const ExportEntry& e : expected) {
        if (toCome.count(e)) continue; // still to come: allowed to be missing
        EXPECT_TRUE(exported.count(e)) << e.name << " @" << e.ordinal << " is not exported";
    }
    std::string comingList;
    for (const ExportEntry& e : toCome) comingList += " " + e.name;
    // Puts the pending names into the test report without failing the test.
    RecordProperty("exports_still_to_come", comingList);
}
