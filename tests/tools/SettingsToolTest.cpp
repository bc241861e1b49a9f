// The settings checker as real runs of the tool: what it says of each line
// of a settings file, its exit codes, and the picture of what each tablet
// model's algorithm does to the pressure.
#include "frame/TextUtil.h"
#include "frame/UniqueHandle.h"
#include "stroke/CurveDown.h"
#include "common/DriverFolder.h"
#include "support/PngImage.h"
#include "support/ToolRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

using namespace WT;

namespace {

// The output's lines with every run of blanks made one.
std::vector<std::string> squeezedLines(const std::string& output) {
    // Works as a filter that feeds one character at a time into out, so "  2   on=yes   true \r"
    // becomes "2 on=yes true". The expected lines can then be written without knowing the tool's
    // column widths.
    std::vector<std::string> lines;
    std::stringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::string out;
        for (char c : line) {
            // getline splits at the line feed alone, so the carriage return of a Windows line end
            // is still in the line. Left in, it would make every exact comparison fail.
            if (c == '\r') continue;
            // The test for an empty out drops leading blanks as well. Tabs are not blanks here and
            // pass through unchanged.
            if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
            out += c;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        // An empty line is kept as an empty string, so a text that is put together again from
        // these lines keeps its line numbers.
        lines.push_back(out);
    }
    return lines;
}

// Every expected line is in the output, in this order; one that begins
// with "*" matches a line that ends with the rest.
void expectLinesInOrder(const std::string& output, const std::vector<std::string>& expected) {
    const std::vector<std::string> lines = squeezedLines(output);
    // Index of the first output line that no expected line has used yet. Output lines between two
    // matches are skipped without complaint, so a list may name just the lines it cares about.
    size_t at = 0;
    for (const std::string& want : expected) {
        auto matches = [&](const std::string& line) {
            // An expected line that is empty is compared whole, so it matches an empty output line
            // and not any line at all. The "*" form serves where the start of a line, such as its
            // number, is awkward to write down.
            if (want.empty() || want[0] != '*') return line == want;
            const std::string tail = want.substr(1);
            // The length test has to come first: with a line shorter than the tail the unsigned
            // subtraction would wrap round, and compare throws when its start lies beyond the end.
            return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
        };
        auto found = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(), matches);
        // The search ends at the first line not found, because there is no position from which the
        // following ones could be judged. The failure is not fatal, so the calling test goes on
        // with its other checks.
        if (found == lines.end()) {
            ADD_FAILURE() << "missing, or out of order: " << want << "\n" << output;
            return;
        }
        // Steps past the matched line, so an expected line that is listed twice needs two lines in
        // the output. The empty-file case relies on this: "- on false (default: not set)" stands
        // there once for each of three sections.
        at = static_cast<size_t>(found - lines.begin()) + 1;
    }
}

// Junk that is the same in every run: a linear congruential generator with a fixed start, of which
// bits 23 to 30 become the next byte. The count includes the leading "x", and the bytes may well
// contain line ends.
std::string binaryJunk(size_t count) {
    std::string bytes = "x";  // not a byte-order mark
    uint32_t state = 4711;
    while (bytes.size() < count) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 23);
    }
    return bytes;
}

// Three hundred device sections: more names than the library's list holds.
std::string manySections() {
    std::string text;
    for (int i = 100; i < 400; ++i) text += "[dev." + std::to_string(i) + "]\r\nalgorithm=flattern_end\r\n";
    return text;
}

// Little-endian UTF-16: the mark FF FE, then every character followed by a zero byte. That is
// right for ASCII input alone.
std::string utf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    // The braces matter: they make a string of the two characters c and zero. With parentheses the
    // same arguments would mean c as a count of zero characters.
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}


// One settings file and what the checker must make of it. The text goes to the file byte for byte,
// and lines is a selection in output order, not the whole output.
struct CheckCase {
    const char* what;
    std::string ini;
    DWORD exitCode;
    std::vector<std::string> lines;
};

// An expected line starts with its line number in the file, or with "-" for a section or setting
// the file does not have, and ends with what the library makes of it. A line with two complaints
// counts as one problem: "factor=0,5" is both cut short and out of range, yet its case has eight
// problems from eight lines. A "note:" does not count and leaves the exit code at 0. The junk case
// uses "*" because the line ends among the random bytes decide the numbers.
const CheckCase checkCases[] = {
    {"every key good",
     "[log]\r\non=yes\r\nods=yes\r\nfile=on\r\nlevel=warn\r\nfile_path=C:\\tab_%pname%.log\r\n"
     "[performance]\r\non=true\r\n[stroke]\r\non=1\r\nsave=YES\r\n"
     "[dev.1]\r\nalgorithm=flattern_end\r\n[dev.2]\r\nalgorithm=sharpen_end3\r\nfactor=0.75\r\n"
     "[dev.3]\r\nalgorithm=sharpen_end4\r\nfactors=0.9, 0.6, 0.3\r\n[dev.4]\r\nalgorithm=forward_tail\r\n"
     "[dev.5]\r\nalgorithm=CURVE_DOWN\r\nfactor=-2\r\n",
     0,
     {"1 [log]", "2 on=yes true", "3 ods=yes true", "4 file=on true", "5 level=warn warn",
      "6 file_path=C:\\tab_%pname%.log C:\\tab_%pname%.log note: %pid% and %pname% become each program's process "
      "id and name",
      "7 [performance]", "8 on=true true", "9 [stroke]", "10 on=1 true", "11 save=YES true",
      "12 [dev.1] tablet model 1 gets flattern_end", "13 algorithm=flattern_end flattern_end",
      "14 [dev.2] tablet model 2 gets sharpen_end3", "16 factor=0.75 0.75",
      "17 [dev.3] tablet model 3 gets sharpen_end4",
      "19 factors=0.9, 0.6, 0.3 0.9, 0.6, 0.3", "20 [dev.4] tablet model 4 gets forward_tail",
      "22 [dev.5] tablet model 5 gets curve_down", "23 algorithm=CURVE_DOWN curve_down", "24 factor=-2 -2",
      "checked: lines=24 sections=8 problems=0"}},
    {"unknown sections and keys",
     "[log]\r\ncolour=red\r\n[colours]\r\nred=1\r\n[device]\r\nalgorithm=flattern_end\r\n"
     "[dev.9]\r\nalgorithm=flattern_end\r\nfactor=2\r\n[dev.8]\r\nfactor=2\r\n",
     1,
     {"1 [log]", "2 colour=red not read problem: unknown key", "- on false (default: not set)",
      "3 [colours] not read problem: unknown section", "4 red=1 not read",
      "5 [device] not read problem: unknown section",
      "7 [dev.9] tablet model 9 gets flattern_end", "9 factor=2 not read problem: flattern_end reads no such key",
      "10 [dev.8] tablet model 8 gets the pass-through",
      "11 factor=2 not read problem: no algorithm: the section does nothing",
      "- algorithm none (default: not set) note: the section is skipped", "checked: lines=11 sections=5 problems=5"}},
    {"words the readers do not take",
     "[log]\r\non=enabled\r\nods=yes # on\r\nlevel=verbose\r\n[performance]\r\non=\r\n[stroke]\r\nsave=yes\r\n",
     1,
     {"2 on=enabled false problem: not a yes or no word: reads as false (yes, true, 1 and on are true)",
      "3 ods=yes # on false problem: not a yes or no word: reads as false (yes, true, 1 and on are true) (a ; or # "
      "after a value is part of it)",
      "4 level=verbose info problem: not debug, info, warn or error: reads as info", "6 on= false (default: empty)",
      "7 [stroke] note: save without on: no strokes are recorded", "checked: lines=8 sections=3 problems=3"}},
    {"malformed and out-of-range numbers",
     "[dev.2]\r\nalgorithm=sharpen_end3\r\nfactor=abc\r\n[dev.3]\r\nalgorithm=sharpen_end3\r\nfactor=0,5\r\n"
     "[dev.5]\r\nalgorithm=curve_down\r\nfactor=2.5\r\n[dev.6]\r\nalgorithm=sharpen_end3\r\nfactor=20\r\n"
     "[dev.7]\r\nalgorithm=sharpen_end3\r\nfactor=0.01\r\n[dev.8]\r\nalgorithm=sharpen_end3\r\nfactor=1e39\r\n"
     "[dev.9]\r\nalgorithm=curve_down\r\nfactor=-9\r\n[dev.10]\r\nalgorithm=curve_down\r\nfactor=99999999999\r\n"
     "[dev.11]\r\nalgorithm=sharpen_end3\r\n",
     1,
     {"3 factor=abc 0.5 (default) problem: not a number",
      "6 factor=0,5 0.1 problem: only 0 is read, the rest is ignored (the decimal point is \".\"); out of range: 0 "
      "is kept at the lowest, 0.1",
      "9 factor=2.5 2 problem: only 2 is read, the rest is ignored",
      "12 factor=20 10 problem: out of range: 20 is kept at the highest, 10",
      "15 factor=0.01 0.1 problem: out of range: 0.01 is kept at the lowest, 0.1",
      "18 factor=1e39 0.5 (default) problem: too large or too small for a float",
      "21 factor=-9 -4 problem: out of range: -9 is kept at the lowest, -4",
      "24 factor=99999999999 0 (default) problem: beyond 32 bits", "- factor 0.5 (default: not set)",
      "checked: lines=26 sections=9 problems=8"}},
    {"algorithms that do not run",
     "[dev.1]\r\nalgorithm=sharpen_end5\r\nfactor=2\r\n[dev.2]\r\nalgorithm=sharpen_end4\r\nfactors=0.9,0.6\r\n"
     "[dev.3]\r\nalgorithm=sharpen_end4\r\nfactors=0.9,-1,0.3\r\n[dev.4]\r\nalgorithm=sharpen_end4\r\n"
     "[dev.07]\r\nalgorithm=flattern_end\r\n[dev.pen]\r\nalgorithm=flattern_end\r\n"
     "[dev.5]\r\nalgorithm=sharpen_end4\r\nfactors=0.9\r\n",
     1,
     {"1 [dev.1] tablet model 1 gets the pass-through",
      "2 algorithm=sharpen_end5 not used problem: unknown algorithm: not flattern_end, sharpen_end3, sharpen_end4, "
      "forward_tail or curve_down",
      "3 factor=2 not read", "4 [dev.2] tablet model 2 gets the pass-through",
      "5 algorithm=sharpen_end4 sharpen_end4, not used",
      "6 factors=0.9,0.6 not used: the tablet gets the pass-through problem: 2 numbers: sharpen_end4 needs exactly "
      "three, above 0",
      "9 factors=0.9,-1,0.3 not used: the tablet gets the pass-through problem: number 2 (\"-1\") is not above 0",
      "- factors not used: the tablet gets the pass-through problem: not set: sharpen_end4 needs three numbers above 0",
      "12 [dev.07] matches no tablet problem: a model number is written in decimal, without sign or leading zeros, "
      "within 32 bits: [dev.7]",
      "14 [dev.pen] matches no tablet problem: a model number is written in decimal, without sign or leading zeros, "
      "within 32 bits",
      "16 [dev.5] tablet model 5 gets the pass-through",
      "18 factors=0.9 not used: the tablet gets the pass-through problem: 1 number: sharpen_end4 needs exactly three, "
      "above 0",
      "checked: lines=18 sections=7 problems=7"}},
    {"lines the profile reader skips or reads otherwise",
     "on=yes\r\n[log\r\nods=1\r\n[stroke]\r\non=yes\r\nON = no\r\nsave\r\njunk line\r\n[Stroke]\r\nsave=yes\r\n"
     "[dev.6]\r\nalgorithm=curve_down\r\n[DEV.6]\r\nalgorithm=flattern_end\r\n",
     1,
     {"1 on=yes not read problem: in front of the first section",
      "2 [log not read problem: no closing \"]\": not a section; the lines after it belong to the section before",
      "3 ods=1 not read problem: in front of the first section", "4 [stroke]", "5 on=yes true",
      "6 ON=no not read problem: the key is also at line 5: only the first is read",
      "7 save false (default: empty) problem: no \"=\": the key reads as empty",
      "8 junk line not read problem: not a key=value line",
      "9 [Stroke] not read problem: [stroke] begins at line 4: only the first is read", "10 save=yes not read",
      "11 [dev.6] tablet model 6 gets curve_down",
      "13 [DEV.6] not read problem: [dev.6] begins at line 11: only the first is read",
      "checked: lines=14 sections=4 problems=8"}},
    {"an empty file",
     "",
     0,
     {"- [log] not in the file", "- on false (default: not set)", "- ods false (default: not set)",
      "- file false (default: not set)", "- level info (default: not set)", "- file_path none (default: not set)",
      "- [performance] not in the file", "- on false (default: not set)", "- [stroke] not in the file",
      "- on false (default: not set)", "- save false (default: not set)", "checked: lines=0 sections=0 problems=0"}},
    {"a commented file that reads as all defaults",
     "; Settings of the tablet driver's Wintab library.\r\n\r\n[log]\r\n; on=yes\r\n;level=debug\r\n\r\n"
     "# [stroke]\r\n[performance]\r\n;on=no\r\n",
     0,
     {"3 [log]", "- on false (default: not set)", "8 [performance]", "- on false (default: not set)",
      "- [stroke] not in the file", "checked: lines=9 sections=2 problems=0"}},
    {"a value longer than the reader takes",
     "[log]\r\nfile_path=C:\\" + std::string(1100, 'x') + "\r\n",
     1,
     {"*problem: longer than 1023 characters: the rest is not read"}},
    {"UTF-16 with its byte-order mark",
     utf16("[log]\r\non=yes\r\n"),
     0,
     {"1 [log] note: the log is on but neither ods nor file: nothing is logged", "2 on=yes true"}},
    {"more section names than the library sees",
     manySections(),
     1,
     {"1 [dev.100] tablet model 100 gets flattern_end", "2 algorithm=flattern_end flattern_end",
      "599 [dev.399] not read problem: beyond the first 2048 characters of section names: the library does not see it",
      "600 algorithm=flattern_end not read"}},
    {"binary junk in front of a good section", binaryJunk(20000) + "\r\n[log]\r\non=yes\r\n", 1,
     {"* [log] note: the log is on but neither ods nor file: nothing is logged", "* on=yes true"}},
};

} // namespace

// Each kind of line against what the checker says of it, and the exit code:
// 0 when the library reads every line as written, 1 otherwise.
TEST(SettingsTool, CheckTellsWhatTheLibraryMakesOfEachLine) {
    // Every case gets a folder of its own, removed before the next one starts, and the trace puts
    // the case's name on any failure inside the loop.
    for (const CheckCase& c : checkCases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        // The file is written in binary mode and by length, which the UTF-16 and junk cases need:
        // their zero bytes must not end the text, and the line ends must stay as given.
        ToolRun run = runTool(L"wtsettings.exe", {L"check", folder.write(L"wintab32.ini", c.ini)});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        expectLinesInOrder(run.output, c.lines);
        // Some cases, such as the junk one, do not list the closing summary line. This makes sure
        // that the tool got to its end there too.
        EXPECT_NE(run.output.find("checked: lines="), std::string::npos) << run.output;
        // Whatever the file holds, what is printed is plain text.
        EXPECT_TRUE(std::all_of(run.output.begin(), run.output.end(),
                                [](char ch) { return ch == '\n' || ch == '\r' || (ch >= 0x20 && ch < 0x7F); }))
            << run.output;
    }
}

// The example the installer puts in place reads without a problem, as it
// stands and with every commented setting switched on.
TEST(SettingsTool, TheInstalledExampleHasNoProblem) {
    // The empty wide literal joins with the macro's literal beside it and makes the whole path a
    // wide string.
    const std::string example = readFile(L"" WT_EXAMPLE_SETTINGS);
    // Fatal, since an empty text also reads with no problem, as the empty-file case shows, and the
    // first run below would then prove nothing.
    ASSERT_FALSE(example.empty()) << "the build writes the example beside the installer";
    // A switched-off setting has its key or section directly behind the semicolon: ";level=debug"
    // matches, while "; on=yes" and sentences do not, because of the blank. A new setting in the
    // example must keep to this form to be covered here.
    const std::regex setting("^;(\\[dev\\.[0-9]+\\]|[a-z_]+=.*)$");
    std::string uncommented;
    size_t switchedOn = 0;
    for (const std::string& line : squeezedLines(example)) {
        bool on = std::regex_match(line, setting);
        switchedOn += on;
        // Dropping the semicolon alone keeps the number of lines, so a problem reported for the
        // switched-on copy can be found at the same line of the example.
        uncommented += (on ? line.substr(1) : line) + "\r\n";
    }
    // Guards the second run: if the pattern matched nothing, the switched-on copy would hold the
    // same settings as the example and pass without testing more.
    EXPECT_GT(switchedOn, 10u);
    ScratchFolder folder;
    // The plain example goes first, then the switched-on copy under the same name. Opening the
    // file for writing empties it, so nothing of the first text is left.
    for (bool on : {false, true}) {
        ToolRun run = runTool(L"wtsettings.exe", {L"check", folder.write(L"wintab32.ini", on ? uncommented : example)});
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_NE(run.output.find(" problems=0"), std::string::npos) << run.output;
        // Shows that the switched-on sections really reached the checker: an algorithm must now be
        // given to some tablet model.
        if (on) {
            EXPECT_NE(run.output.find("gets sharpen_end"), std::string::npos) << run.output;
        }
    }
}

// A file that cannot be read is named with the reason and exit code 2, as
// are bad command lines; nothing is checked then.
TEST(SettingsTool, UnreadableFilesAndBadCommandLinesAreNamed) {
    ScratchFolder folder;
    const std::wstring good = folder.write(L"good.ini", "[log]\r\non=yes\r\n");
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // Without its last backslash, which would quote the command line's quote.
    std::wstring tempFolder(temp);
    tempFolder.pop_back();
    // A command line and the pieces of text that must all appear in its output, in any order.
    struct Case {
        std::vector<std::wstring> args;
        std::vector<std::string> says;
    };
    // folder.file only makes up a path and notes it for removal, so missing.ini does not exist
    // when the tool looks for it. The last case reads a good settings file and fails later, at the
    // picture, whose folder was not created.
    const Case cases[] = {
        {{L"check", folder.file(L"missing.ini")},
         {"cannot read", "missing.ini: No such file or directory", "without the file the library uses every default"}},
        {{L"check", tempFolder}, {"it is a folder, not a file"}},
        {{L"curve", folder.file(L"missing.ini"), L"--png", folder.file(L"missing.png")}, {"cannot read"}},
        {{L"draw", good}, {"unknown verb draw"}},
        {{}, {"give check or curve"}},
        {{L"check", good, good}, {"unexpected argument"}},
        {{L"check", good, L"--png", folder.file(L"x.png")}, {"check draws nothing"}},
        {{L"curve", good, L"--pressure-levels", L"100"}, {"--pressure-levels must be a number from 256 to 65536"}},
        {{L"curve", good, L"--png", folder.file(L"no-folder\\x.png")}, {"cannot write"}},
    };
    // Held open by another program that lets nobody read it.
    const std::wstring locked = folder.write(L"locked.ini", "[log]\r\non=yes\r\n");
    // Share mode 0 makes any other attempt to open the file fail while this handle is open, which
    // the C runtime reports as "Permission denied". The holder is declared after the folder and so
    // goes first at the end of the test; the file could not be deleted while it is held.
    UniqueHandle holder(CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(static_cast<bool>(holder));
    ToolRun run = runTool(L"wtsettings.exe", {L"check", locked});
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    EXPECT_NE(run.output.find("cannot read " + toNarrow(locked) + ": Permission denied"), std::string::npos)
        << run.output;
    for (const Case& c : cases) {
        ToolRun run = runTool(L"wtsettings.exe", c.args);
        EXPECT_EQ(run.exitCode, 2u) << run.output;
        for (const std::string& says : c.says) EXPECT_NE(run.output.find(says), std::string::npos) << run.output;
        // Neither a bad command line nor an unreadable file may leave a summary that looks like
        // the result of a check.
        EXPECT_EQ(run.output.find("checked:"), std::string::npos) << run.output;
    }
}

// Without a file the checker reads the library's own; a bare file name is
// the one in the current folder, never one the profile reader would look
// for in the Windows folder.
TEST(SettingsTool, ReadsTheLibrarysFileOrTheOneNamed) {
    // This test writes into the driver folder itself, not into a scratch folder, so this object
    // has to be in place before the next line overwrites the settings there.
    DriverFolderFiles saved({L"wintab32.ini"});
    writeFile(driverFolderFile(L"wintab32.ini"), "[performance]\r\non=yes\r\n");
    ToolRun run = runTool(L"wtsettings.exe", {L"check"});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    // The path is spelled out instead of being taken from driverFolderFile, so the check does not
    // lean on the function that chose where to write. The test has to change if the driver folder
    // does.
    expectLinesInOrder(run.output, {"settings: C:\\Vorna Tablet\\wintab32.ini", "1 [performance]", "2 on=yes true"});

    // The tool has to run in the same current folder as this test, or it will not find the bare
    // name. The first expected line below asks for the full path, which shows which file was
    // opened.
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    const std::wstring name = L"wtsettings-relative.ini";
    const std::wstring path = std::wstring(current) + L"\\" + name;
    writeFile(path, "[stroke]\r\nsave=yes\r\non=yes\r\n");
    run = runTool(L"wtsettings.exe", {L"check", name});
    // This file lies outside any scratch folder, so it is deleted by hand, right after the run and
    // before the results are judged.
    DeleteFileW(path.c_str());
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    expectLinesInOrder(run.output, {"settings: " + toNarrow(path), "1 [stroke]", "2 save=yes true", "3 on=yes true"});
}

namespace {

// The line "panel N: ... colour=#rrggbb plot=left,top,right,bottom ...".
struct PrintedPanel {
    // These values remain when the panel's line, or its colour or plot part, is not found. A
    // printed colour lies between 0 and 255, so -1 means that none was read.
    int red = -1, green = -1, blue = -1;
    int left = 0, top = 0, right = 0, bottom = 0;
};

PrintedPanel printedPanel(const std::string& output, int number) {
    PrintedPanel p;
    // The colon belongs to the search: "panel 1:" finds neither "panel 10:" nor the line "panel 1
    // note:".
    size_t at = output.find("panel " + std::to_string(number) + ":");
    if (at == std::string::npos) return p;
    // If the output ends without a line feed, find gives npos and the length becomes huge; substr
    // then stops at the end of the text.
    const std::string line = output.substr(at, output.find('\n', at) - at);
    unsigned r = 0, g = 0, b = 0;
    size_t colour = line.find("colour=#"), plot = line.find("plot=");
    if (colour == std::string::npos || plot == std::string::npos) return p;
    // Two hex digits go to each channel, so "#ff8000" gives 255, 128 and 0. They are read as
    // unsigned, as the format demands, and turned into int below so that inColour can subtract
    // with a sign.
    std::sscanf(line.c_str() + colour, "colour=#%2x%2x%2x", &r, &g, &b);
    std::sscanf(line.c_str() + plot, "plot=%d,%d,%d,%d", &p.left, &p.top, &p.right, &p.bottom);
    p.red = static_cast<int>(r);
    p.green = static_cast<int>(g);
    p.blue = static_cast<int>(b);
    return p;
}

// One sample point from the tool's table: the pressure before and after the algorithm. The model
// is text because the pass-through panel has "all" there and not a number.
struct CurveRow {
    int panel;
    std::string model;
    uint32_t in, out;
    bool changed;
};

std::vector<CurveRow> curveRows(const std::string& csv) {
    std::vector<CurveRow> rows;
    // The rows are taken by plain reference because the lookup by column name with [] needs a row
    // that can be changed. A field that is not a number reads as 0.
    for (auto& r : csvRows(csv))
        rows.push_back({std::atoi(r["panel"].c_str()), r["model"], uint32_t(std::atoll(r["in"].c_str())),
                        uint32_t(std::atoll(r["out"].c_str())), r["changed"] == "1"});
    return rows;
}

// Allows a difference of 2 in each of the three channels: against a printed 100, a pixel value of
// 102 passes and 103 does not.
bool inColour(const unsigned char* pixel, const PrintedPanel& p) {
    return std::abs(pixel[0] - p.red) <= 2 && std::abs(pixel[1] - p.green) <= 2 && std::abs(pixel[2] - p.blue) <= 2;
}

} // namespace

// Each tablet model's panel shows a dot where its algorithm put each point
// of the sample strokes: the curve where curve_down bends the pressure, the
// scaled last points of sharpen_end3, the diagonal where nothing changed.
TEST(SettingsTool, CurvePictureShowsEachPointWhereTheAlgorithmPutsIt) {
    ScratchFolder folder;
    // The first two sections get panels 1 and 2, in file order. The third names a good algorithm
    // but no model number, so it must be reported and take no panel.
    const std::wstring ini = folder.write(L"wintab32.ini",
                                          "[dev.7]\r\nalgorithm=curve_down\r\nfactor=2\r\n"
                                          "[dev.9]\r\nalgorithm=sharpen_end3\r\nfactor=0.5\r\n"
                                          "[dev.pen]\r\nalgorithm=flattern_end\r\n");
    const std::wstring png = folder.file(L"curve.png"), csv = folder.file(L"curve.csv");
    ToolRun run = runTool(L"wtsettings.exe", {L"curve", ini, L"--png", png, L"--csv", csv});
    // Fatal, because everything after it reads the picture and the table that a successful run
    // leaves behind.
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("not drawn: [dev.pen] matches no tablet"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("panel 1: [dev.7] curve_down factor=2"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("panel 2: [dev.9] sharpen_end3 factor=0.5"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("panel 3:"), std::string::npos) << run.output;
    PngImage image = decodePng(readWholeFile(png));
    ASSERT_TRUE(image.pixels) << pngFailure();
    // Two panels of 480 x 630 side by side.
    EXPECT_EQ(image.width, 960);
    EXPECT_EQ(image.height, 630);
    EXPECT_NE(run.output.find("written: " + toNarrow(png) + " " + std::to_string(image.width) + "x" +
                              std::to_string(image.height)),
              std::string::npos)
        << run.output;

    const std::vector<CurveRow> rows = curveRows(readWholeFile(csv));
    // Panel N is at index N - 1. The colours and plot edges come from the tool's own output, so
    // the test follows when they change.
    const PrintedPanel panels[] = {printedPanel(run.output, 1), printedPanel(run.output, 2)};
    size_t changed[2] = {};
    bool halfway = false, lastPoint = false;
    for (const CurveRow& r : rows) {
        // Has to be fatal: the panel number is used as an index just below, and any other value
        // would reach outside the arrays.
        ASSERT_TRUE(r.panel == 1 || r.panel == 2) << r.panel;
        EXPECT_EQ(r.model, r.panel == 1 ? "7" : "9");
        const PrintedPanel& p = panels[r.panel - 1];
        if (r.changed) {
            ++changed[r.panel - 1];
            // The algorithms' own arithmetic, not the tool's.
            uint32_t expected = r.panel == 1 ? CurveDown::curvePressure(2, r.in) : std::max(1u, r.in / 2);
            // For sharpen_end3 with factor 0.5 the expected pressure is half, but at least 1: 4096
            // gives 2048, and 1 stays 1 instead of becoming 0, which would turn a touching point
            // into a lifted one.
            EXPECT_EQ(r.out, expected) << "panel " << r.panel << " in " << r.in;
        } else {
            EXPECT_EQ(r.out, r.in) << "panel " << r.panel;
        }
        // The expected value above comes from the library's own CurveDown, so a change there would
        // move both sides together. This fixed pair, 4096 to 1097, is what notices it.
        halfway |= r.panel == 1 && r.in == 4096 && r.out == 1097;
        lastPoint |= r.panel == 2 && r.in == 4096 && r.out == 2048;
        // Points at the plot's corner are compared in the table above but not looked for in the
        // picture.
        if (r.in == 0 && r.out == 0) continue;
        // Maps a pressure to a pixel on a scale of 0 to 8192, which goes with a run that gives no
        // --pressure-levels. An input of 4096 lies halfway across; an output of 1097 lies about 13
        // percent of the way up, and is subtracted because rows count downwards. The position is
        // worked out as a double and cut to a whole pixel at the end.
        const int x = static_cast<int>(p.left + double(p.right - p.left) * r.in / 8192);
        const int y = static_cast<int>(p.bottom - double(p.bottom - p.top) * r.out / 8192);
        // Checked before the pixel is fetched, so that a wrong plot rectangle ends the test with
        // the position instead of a read outside the picture.
        ASSERT_TRUE(x >= 0 && x < image.width && y >= 0 && y < image.height) << x << "," << y;
        EXPECT_TRUE(inColour(image.at(x, y), p)) << "panel " << r.panel << " point " << r.in << "->" << r.out;
    }
    EXPECT_TRUE(halfway) << "curve_down with factor 2 takes 4096 to 1097";
    EXPECT_TRUE(lastPoint) << "sharpen_end3 with factor 0.5 halves the last touching point";
    EXPECT_GT(changed[0], 64u);
    EXPECT_EQ(changed[1], 32u) << "one last point per sample stroke";
    // Between curve_down's curve and the diagonal lies nothing of its colour.
    const PrintedPanel& p = panels[0];
    // At input 3500 the diagonal is at 3500, while the curve reaches just 1097 at the larger input
    // 4096, so an output of 2400 lies between the two. The product is formed before the division,
    // since 3500 / 8192 alone would be 0 in whole numbers.
    const int x = p.left + (p.right - p.left) * 3500 / 8192, y = p.bottom - (p.bottom - p.top) * 2400 / 8192;
    // Without this a panel filled completely with its colour would pass all the dot checks above.
    EXPECT_FALSE(inColour(image.at(x, y), p));
}

// Without any algorithm every model gets the pass-through: one panel whose
// points all lie on the diagonal.
TEST(SettingsTool, CurvePictureOfNoAlgorithmIsTheDiagonal) {
    ScratchFolder folder;
    // sharpen_end5 is not a known algorithm, so model 3 falls back to the pass-through and gets no
    // panel of its own. The width of 480 below confirms the single panel.
    const std::wstring ini = folder.write(L"wintab32.ini", "[log]\r\non=yes\r\n[dev.3]\r\nalgorithm=sharpen_end5\r\n");
    const std::wstring png = folder.file(L"none.png"), csv = folder.file(L"none.csv");
    ToolRun run =
        runTool(L"wtsettings.exe", {L"curve", ini, L"--png", png, L"--csv", csv, L"--pressure-levels", L"1024"});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("panel 1: every tablet model"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("pressure=0..1024"), std::string::npos) << run.output;
    PngImage image = decodePng(readWholeFile(png));
    ASSERT_TRUE(image.pixels) << pngFailure();
    EXPECT_EQ(image.width, 480);
    EXPECT_EQ(image.height, 630);
    const std::vector<CurveRow> rows = curveRows(readWholeFile(csv));
    // The loop below would accept an empty table, so a fair number of rows is asked for first.
    EXPECT_GT(rows.size(), 200u);
    uint32_t highest = 0;
    for (const CurveRow& r : rows) {
        EXPECT_EQ(r.model, "all");
        EXPECT_FALSE(r.changed);
        EXPECT_EQ(r.out, r.in);
        highest = std::max(highest, r.in);
    }
    // The top of the range itself must occur: the sample strokes follow --pressure-levels up to
    // 1024 and do not stop at 1023.
    EXPECT_EQ(highest, 1024u);
}

// What a panel's plot of pressures cannot show is said in the panel: the
// points forward_tail moves where the pen lifts, and why a panel shows no
// change; the legend's "changed" dot only where pressures changed.
TEST(SettingsTool, CurvePanelsSayWhatThePlotCannotShow) {
    ScratchFolder folder;
    // Three reasons for what a panel shows: model 4 has points moved but no pressure changed,
    // model 5 has a factor of 0 that bends nothing, and model 6 has pressures that do change.
    const std::wstring ini = folder.write(L"wintab32.ini",
                                          "[dev.4]\r\nalgorithm=forward_tail\r\n"
                                          "[dev.5]\r\nalgorithm=curve_down\r\nfactor=0\r\n"
                                          "[dev.6]\r\nalgorithm=curve_down\r\nfactor=2\r\n");
    const std::wstring png = folder.file(L"notes.png"), csv = folder.file(L"notes.csv");
    ToolRun run = runTool(L"wtsettings.exe", {L"curve", ini, L"--png", png, L"--csv", csv});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    PngImage image = decodePng(readWholeFile(png));
    ASSERT_TRUE(image.pixels) << pngFailure();
    struct Case {
        int panel;
        const char* note;  // empty: none
        bool changedDot;
    };
    const Case cases[] = {
        {1, "moves 16 lift-off points by 19 (reports lie 20 apart): a move, not a pressure, so not in this plot", false},
        {2, "nothing in the sample strokes changes: these settings give the algorithm nothing to do", false},
        {3, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("panel " + std::to_string(c.panel));
        const std::string noteLine = "panel " + std::to_string(c.panel) + " note: ";
        // An empty note means that the panel must have no note line at all, so the other branch
        // looks for the start of such a line and expects not to find it.
        if (*c.note)
            EXPECT_NE(run.output.find(noteLine + c.note), std::string::npos) << run.output;
        else
            EXPECT_EQ(run.output.find(noteLine), std::string::npos) << run.output;
        const PrintedPanel p = printedPanel(run.output, c.panel);
        // The plot begins 90 pixels right of its panel's left edge. For a second panel starting at
        // 480, the plot starts at 570 and the legend's dot is looked for at 680.
        const int originX = p.left - 90;
        // The offsets 200 and 77 follow the tool's legend layout and must move with it. Panel 3 is
        // what proves the place right: where no dot is expected, a wrong place would pass
        // unnoticed.
        EXPECT_EQ(inColour(image.at(originX + 200, p.bottom + 77), p), c.changedDot);
    }
    size_t moved = 0;
    for (const auto& row : csvRows(readWholeFile(csv))) {
        // Reads the table directly, because CurveRow carries neither the moved nor the shift
        // column.
        if (row.at("moved") != "1") continue;
        ++moved;
        EXPECT_EQ(row.at("panel"), "1");
        // In the table a moved point counts as changed although its pressure stays 0. The legend's
        // dot goes by pressure alone, which is why panel 1 has none.
        EXPECT_EQ(row.at("changed"), "1");
        EXPECT_EQ(row.at("in"), "0");
        EXPECT_EQ(row.at("out"), "0");
        // Back along the last segment, to just past the point before.
        EXPECT_EQ(row.at("shift"), "19");
    }
    // The same number that panel 1's note gives, so the text and the table are held to agree.
    EXPECT_EQ(moved, 16u);
}

// The pass-through panel's subtitle is whole (its last word on a second
// line) and the panel says why nothing changes.
TEST(SettingsTool, PassThroughPanelSaysWhyNothingChanges) {
    ScratchFolder folder;
    const std::wstring ini = folder.write(L"wintab32.ini", "[log]\r\non=yes\r\n");
    const std::wstring png = folder.file(L"plain.png");
    // Run without --csv, so this also covers a picture made without a table.
    ToolRun run = runTool(L"wtsettings.exe", {L"curve", ini, L"--png", png});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("panel 1 note: every point keeps its pressure: no [dev.N] section names an algorithm"),
              std::string::npos)
        << run.output;
    PngImage image = decodePng(readWholeFile(png));
    ASSERT_TRUE(image.pixels) << pngFailure();
    // "on", the subtitle's last word, at the start of its second line.
    size_t dark = 0;
    // Counts dark pixels in a box 24 wide and 16 high, 384 in all, judging by the red channel
    // alone. The box is tied to where the tool puts the subtitle's second line.
    for (int y = 68; y < 84; ++y)
        for (int x = 16; x < 40; ++x) dark += image.at(x, y)[0] < 100;
    // A subtitle cut off after its first line would leave this box without lettering; more than
    // ten dark pixels is enough to tell the short word from an empty background.
    EXPECT_GT(dark, 10u);
}
