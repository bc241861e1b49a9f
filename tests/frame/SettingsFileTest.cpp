// The settings reader and the text, path and time utilities.
#include "frame/Paths.h"
#include "frame/SettingsFile.h"
#include "frame/TextUtil.h"
#include "stroke/StrokeStage.h"
#include "support/DecimalCommaLocale.h"
#include "common/DriverFolder.h"
#include "support/EnvironmentNotReady.h"
#include "support/Helper.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace WT;

namespace {

// A settings file of the test's own, beside the test program.
class SettingsFixture : public ::testing::Test {
protected:
    // Binary mode keeps the \r\n of each test's text as typed; text mode would turn it into
    // \r\r\n. Opening truncates, so a second write in one test replaces the whole file, and the
    // stream closes on return, before a reader looks.
    void write(const std::string& content) {
        std::ofstream file(path_.c_str(), std::ios::binary);
        file << content;
    }
    // Runs after a failed assertion too. The result is ignored because a test may already have
    // deleted the file.
    void TearDown() override { DeleteFileW(path_.c_str()); }
    // Must stay declared ahead of settings_, whose initializer uses it; members are initialized in
    // declaration order.
    std::wstring path_ = besideTestProgram(L"settings-test.ini");
    // Built before any write, so the file need not exist yet. Tests rewrite or delete the file
    // afterwards and expect this same reader to see the change.
    SettingsFile settings_{path_};
};

} // namespace

TEST_F(SettingsFixture, BooleansAcceptFourWordsInAnyCase) {
    // The space after TRUE and the tabs round yes check that a value is trimmed before it is
    // compared.
    write("[log]\r\non=TRUE \r\nods=Yes\r\nfile=1\r\nx1=ON\r\nx2=no\r\nx3=0\r\nx4=2\r\nx5=enabled\r\nx6=\r\n"
          "x7=off\r\nx8=\t yes\t\r\n");
    // Only 1, on, yes and true count as true. Any other value is false, including the number 2,
    // the word enabled, an empty value and a missing key.
    struct Case {
        const wchar_t* key;
        bool value;
    } cases[] = {{L"on", true},  {L"ods", true},  {L"file", true}, {L"x1", true},  {L"x2", false},
                 {L"x3", false}, {L"x4", false},  {L"x5", false},  {L"x6", false}, {L"x7", false},
                 {L"x8", true},  {L"missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(settings_.getBool(L"log", c.key), c.value);
    }
    // The key exists, but in [log]; a lookup that ignored the section would return true here.
    EXPECT_FALSE(settings_.getBool(L"nosuchsection", L"on"));
}

TEST_F(SettingsFixture, TextIsTrimmedAndMissingTextIsEmpty) {
    write("[log]\r\nlevel= \t Debug \t \r\nfile_path=C:\\logs\\wt_%pid%_%pname%.log\r\nempty=\r\n");
    EXPECT_EQ(settings_.getString(L"log", L"level"), L"Debug");
    // Section and key match in any case, while the value keeps the case it has in the file.
    EXPECT_EQ(settings_.getString(L"LOG", L"LEVEL"), L"Debug");
    // The reader returns the placeholders as they stand; expanding them is left to the caller.
    EXPECT_EQ(settings_.getString(L"log", L"file_path"), L"C:\\logs\\wt_%pid%_%pname%.log");
    EXPECT_EQ(settings_.getString(L"log", L"empty"), L"");
    EXPECT_EQ(settings_.getString(L"log", L"missing"), L"");
    EXPECT_EQ(SettingsFile(besideTestProgram(L"no-such-file.ini")).getString(L"log", L"level"), L"");
    // A long value is cut without any error: of 1500 characters the first 1023 come back, which is
    // 1024 less one for the terminating NUL.
    write("[log]\r\nlong=" + std::string(1500, 'v') + "\r\n");
    EXPECT_EQ(settings_.getString(L"log", L"long"), std::wstring(1023, L'v'));
}

TEST_F(SettingsFixture, NumbersAreReadFromTheStartOfTheValue) {
    // Reading stops at the first character that cannot continue the number. So 2.5x gives 2 as an
    // integer and 2.5 as a float, 0x10 gives 0 for both, and 1e3 gives 1 and 1000. An exponent
    // without digits is dropped: 1e is 1. The words inf and nan do not count as numbers.
    write("[dev.a]\r\n"
          "n1=42\r\nn2= -17 \r\nn3=2.5x\r\nn4=x\r\nn5=+8\r\nn6=-\r\nn7=.5\r\nn8=0x10\r\nn9=99999999999\r\n"
          "n10=2147483647\r\nn11=-2147483648\r\nn12=1e3\r\nn13=-.5e1\r\nn14=1e40\r\nn15=inf\r\nn16=nan\r\n"
          "n17=3.25e-1z\r\nn18=1e\r\nn19=\r\n");
    struct Case {
        const wchar_t* key;
        // An integer that does not fit becomes 0 and is not clamped, as 99999999999 shows, while
        // both ends of the 32-bit range still read. The lowest is spelled -2147483647 - 1 because
        // 2147483648 does not fit an int before the minus applies.
        int32_t asInt;
        // 7.5 is the result of no successful read in the table, so seeing it proves that the
        // default was used, as for 1e40, which is beyond a float.
        float asFloat; // with the default 7.5
    } cases[] = {
        {L"n1", 42, 42.0f},    {L"n2", -17, -17.0f}, {L"n3", 2, 2.5f},          {L"n4", 0, 7.5f},
        {L"n5", 8, 8.0f},      {L"n6", 0, 7.5f},     {L"n7", 0, 0.5f},          {L"n8", 0, 0.0f},
        {L"n9", 0, 99999999999.0f}, {L"n10", 2147483647, 2147483647.0f}, {L"n11", -2147483647 - 1, -2147483648.0f},
        {L"n12", 1, 1000.0f},  {L"n13", 0, -5.0f},   {L"n14", 1, 7.5f},         {L"n15", 0, 7.5f},
        {L"n16", 0, 7.5f},     {L"n17", 3, 0.325f},  {L"n18", 1, 1.0f},         {L"n19", 0, 7.5f},
        {L"missing", 0, 7.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The integer reader takes no default and falls back to 0, so a value of 0 and an
        // unreadable one look alike here.
        EXPECT_EQ(settings_.getInt(L"dev.a", c.key), c.asInt);
        EXPECT_FLOAT_EQ(settings_.getFloat(L"dev.a", c.key, 7.5f), c.asFloat);
    }
}

TEST_F(SettingsFixture, FloatsIgnoreTheHostsDecimalSeparator) {
    write("[dev.a]\r\nfactor=2.5\r\n");
    DecimalCommaLocale locale;
    // Without such a locale the check below would pass whatever the parser does, so the test stops
    // instead of reporting success.
    if (!locale.active()) throwNotReady("no locale with a decimal comma in this prefix");
    // A parser that followed the locale would stop at the point and give 2, and a failed read
    // would give 0, so 2.5 can come only from a locale-independent read.
    EXPECT_FLOAT_EQ(settings_.getFloat(L"dev.a", L"factor", 0.0f), 2.5f);
}

// The readers tell why they gave their value, and the value is the one the
// plain readers give.
TEST_F(SettingsFixture, ReadersTellWhyTheyGaveTheirValue) {
    write("[k]\r\nempty=\r\nword=abc\r\nwhole=12\r\nafter=2.5x\r\nbig=99999999999\r\nhuge=1e39\r\ncomma=0,5\r\n"
          "no=Off\r\nyes=ON\r\nother=enabled\r\nsign=-\r\n");
    using S = ReadState;
    // The state belongs to the reader as much as to the text. 12 is a clean number but not a
    // boolean word; 99999999999 is out of range as an integer yet reads as a float; 1e39 is 1 with
    // text after it as an integer, but out of range as a float.
    struct Case {
        const wchar_t* key;
        int32_t asInt;
        S intState;
        float asFloat;  // with the default 7.5
        // With TextAfter the number read so far is still returned: 0,5 gives 0, not the default.
        // Empty, NotANumber and OutOfRange give the fallback, 0 for integers and the passed
        // default for floats.
        S floatState;
        bool asBool;
        // Off and enabled both give false; the state alone tells a recognized word from an unknown
        // one.
        S boolState;
    } cases[] = {
        {L"empty", 0, S::Empty, 7.5f, S::Empty, false, S::Empty},
        {L"missing", 0, S::Empty, 7.5f, S::Empty, false, S::Empty},
        {L"word", 0, S::NotANumber, 7.5f, S::NotANumber, false, S::NotAWord},
        {L"whole", 12, S::Read, 12.0f, S::Read, false, S::NotAWord},
        {L"after", 2, S::TextAfter, 2.5f, S::TextAfter, false, S::NotAWord},
        {L"big", 0, S::OutOfRange, 99999999999.0f, S::Read, false, S::NotAWord},
        {L"huge", 1, S::TextAfter, 7.5f, S::OutOfRange, false, S::NotAWord},
        {L"comma", 0, S::TextAfter, 0.0f, S::TextAfter, false, S::NotAWord},
        {L"no", 0, S::NotANumber, 7.5f, S::NotANumber, false, S::Read},
        {L"yes", 0, S::NotANumber, 7.5f, S::NotANumber, true, S::Read},
        {L"other", 0, S::NotANumber, 7.5f, S::NotANumber, false, S::NotAWord},
        {L"sign", 0, S::NotANumber, 7.5f, S::NotANumber, false, S::NotAWord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Reading<int32_t> i = settings_.intReading(L"k", c.key);
        Reading<float> f = settings_.floatReading(L"k", c.key, 7.5f);
        Reading<bool> b = settings_.boolReading(L"k", c.key);
        EXPECT_EQ(i.value, c.asInt);
        EXPECT_EQ(i.state, c.intState);
        // Ties the plain reader to the one with a state, so that the two cannot drift apart in
        // what they accept.
        EXPECT_EQ(i.value, settings_.getInt(L"k", c.key));
        EXPECT_FLOAT_EQ(f.value, c.asFloat);
        EXPECT_EQ(f.state, c.floatState);
        EXPECT_FLOAT_EQ(f.value, settings_.getFloat(L"k", c.key, 7.5f));
        EXPECT_EQ(b.value, c.asBool);
        EXPECT_EQ(b.state, c.boolState);
        EXPECT_EQ(b.value, settings_.getBool(L"k", c.key));
    }
}

TEST_F(SettingsFixture, SectionNamesInFileOrder) {
    // Sections without keys are listed too, and each name keeps the case it has in the file.
    write("[log]\r\non=1\r\n[DEV.pen]\r\nalgorithm=forward_tail\r\n[device]\r\n[stroke]\r\n");
    EXPECT_EQ(settings_.getSectionNames(),
              (std::vector<std::wstring>{L"log", L"DEV.pen", L"device", L"stroke"}));
    DeleteFileW(path_.c_str());
    // A missing file gives an empty list, not an error.
    EXPECT_TRUE(settings_.getSectionNames().empty());
}

// Every name that fits 2048 units with the empty name that ends the list is
// read, the last one too when the names fill the list exactly; only a name
// that the end of the list cuts is left out.
TEST_F(SettingsFixture, SectionNamesThatFillTheListToItsEndAreKept) {
    struct Case {
        // One more unit is needed for the empty name that ends the list, so 2047 fills the 2048
        // units exactly and 2048 is one too many.
        size_t units;  // of the names up to the last one, with their NULs
        bool sectionAfter;
        // False only when the last name itself is cut. With 2046 or 2047 units and a section
        // after, it is the later name that is cut, and the last one must survive.
        bool lastKept;
    } cases[] = {{2045, false, true}, {2046, false, true}, {2047, false, true}, {2046, true, true},
                 {2047, true, true},  {2048, false, false}, {2048, true, false}, {2100, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << (c.sectionAfter ? " and a section after" : ""));
        std::string content;
        std::vector<std::wstring> expected;
        for (int i = 0; i < 200; ++i) {  // 10 units each
            char name[16];
            std::snprintf(name, sizeof name, "s%08d", i);
            content += std::string("[") + name + "]\r\nk=1\r\n";
            // The 9 characters are the s and eight digits; with its NUL each name takes 10 units,
            // 2000 for all 200.
            expected.push_back(std::wstring(name, name + 9));
        }
        // Takes off the 2000 units of the other names, this name's NUL and the four letters of
        // "last". For 2047 units that leaves 42 z, a name of 46 characters and 47 units with its
        // NUL.
        const std::string last = "last" + std::string(c.units - 2000 - 1 - 4, 'z');
        content += "[" + last + "]\r\nk=1\r\n";
        // Never expected in the result: it needs 6 units with its NUL, and the smallest row that
        // adds it has already used 2046.
        if (c.sectionAfter) content += "[after]\r\n";
        if (c.lastKept) expected.push_back(std::wstring(last.begin(), last.end()));
        write(content);
        EXPECT_EQ(settings_.getSectionNames(), expected);
    }
}

TEST(TextUtil, TrimSplitAndReplace) {
    // All six whitespace characters go from both ends, while the space inside the value stays.
    EXPECT_EQ(trim(L" \t\n\v\f\rvalue x\r\n\t "), L"value x");
    EXPECT_EQ(trim(L" \t\r\n"), L"");
    EXPECT_EQ(trim(L""), L"");

    using Pieces = std::vector<std::wstring>;
    // Empty pieces before or between separators are kept, but a separator at the end adds none:
    // "a,b," gives two pieces and "," gives one empty piece. Empty text gives no pieces at all.
    // Pieces are not trimmed.
    struct Case {
        const wchar_t* text;
        Pieces pieces;
    } cases[] = {
        {L"a,b,c", {L"a", L"b", L"c"}}, {L"a,,b", {L"a", L"", L"b"}}, {L"a,b,", {L"a", L"b"}},
        {L",a", {L"", L"a"}},           {L"", {}},                    {L",", {L""}},
        {L" a , b", {L" a ", L" b"}},   {L"abc", {L"abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split(c.text, L','), c.pieces);
    }

    EXPECT_EQ(replaceAll("log_%pid%_%pid%.txt", "%pid%", "1234"), "log_1234_1234.txt");
    // Inserted text is not searched again; otherwise a replacement that contains the pattern would
    // never come to an end.
    EXPECT_EQ(replaceAll("%pid%", "%pid%", "x%pid%x"), "x%pid%x");
    EXPECT_EQ(replaceAll("aaa", "a", ""), "");
    EXPECT_EQ(replaceAll("none", "%pid%", "1"), "none");
    // An empty pattern would match at every position, so the text must come back unchanged.
    EXPECT_EQ(replaceAll("keep", "", "1"), "keep");

    // The narrow form holds this letter as the single byte E9, where UTF-8 would need two bytes.
    // Code that passes narrow text on must not take it for UTF-8.
    EXPECT_EQ(toNarrow(L"caf\x00e9"), "caf\xe9");
    EXPECT_EQ(toWide("caf\xe9"), L"caf\x00e9");
    EXPECT_EQ(toNarrow(L""), "");
    EXPECT_EQ(toWide(""), L"");
}

TEST(TextUtil, LocalTimeTextIsZeroPadded) {
    SYSTEMTIME before;
    GetLocalTime(&before);
    std::string text = toNarrow(localTimeText());
    // The whole text must match, so a month or hour below ten needs its leading zero and nothing
    // may follow the seconds.
    EXPECT_TRUE(std::regex_match(text, std::regex("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"))) << text;
    EXPECT_EQ(text.substr(0, 4), std::to_string(before.wYear));
}

TEST(Paths, FolderAndProcessNames) {
    EXPECT_EQ(settingsFolderPath(L"stroke.log"), L"C:\\Vorna Tablet\\stroke.log");
    EXPECT_EQ(settingsFilePath(), L"C:\\Vorna Tablet\\wintab32.ini");
    // A path that is too long is cut to 259 characters, MAX_PATH less the terminating NUL, instead
    // of overflowing or failing.
    EXPECT_EQ(settingsFolderPath(std::wstring(300, L'x')).size(), 259u);
    EXPECT_EQ(processFileName(), L"wintab_tests.exe");
    EXPECT_EQ(processBaseName(), L"wintab_tests");

    // The extra dot in the name shows that only the last extension is dropped: My.Paint.exe has
    // the base name My.Paint. The copy is needed because a process takes its name from the file it
    // was started from.
    std::wstring copy = besideTestProgram(L"My.Paint.exe");
    ASSERT_TRUE(CopyFileW(besideTestProgram(L"wthelper.exe").c_str(), copy.c_str(), FALSE));
    ChildProcess child(L"My.Paint.exe", {L"process-names"});
    // The helper prints the base name first and the file name second, so the waits follow that
    // order.
    EXPECT_EQ(child.waitFor("base"), "base My.Paint");
    EXPECT_EQ(child.waitFor("file"), "file My.Paint.exe");
    EXPECT_EQ(child.wait(), 0u);
}

TEST(Paths, OversizedFilesAreDiscardedAboveTenMiB) {
    struct Case {
        // The limit is 10 * 1024 * 1024 = 10485760 bytes. A file of exactly that size stays; one
        // byte more and it is deleted.
        LONGLONG size;
        bool kept;
    } cases[] = {{0, true}, {10485760, true}, {10485761, false}, {20000000, false}};
    std::wstring path = besideTestProgram(L"oversized.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        {
            // Opened without sharing, so the handle has to close at the end of this block; while
            // it is open the file could not be deleted. CREATE_ALWAYS empties what the previous
            // case left behind.
            UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            ASSERT_TRUE(file);
            LARGE_INTEGER size;
            size.QuadPart = c.size;
            ASSERT_TRUE(SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN));
            // Moving the pointer alone does not change the size; this sets the end of the file
            // there, without writing megabytes of data.
            ASSERT_TRUE(SetEndOfFile(file.get()));
        }
        discardOversizedFile(path);
        EXPECT_EQ(GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES, c.kept);
    }
    DeleteFileW(path.c_str());
    discardOversizedFile(path); // no file: nothing happens
    discardOversizedFile(L"");
}

namespace {

// The example settings file the installer puts in place (Windows line ends).
const std::wstring examplePath = L"" WT_EXAMPLE_SETTINGS;

// Every key the library reads, by section ("dev." for every model's section).
const std::map<std::string, std::set<std::string>> keysRead = {
    {"log", {"on", "ods", "file", "level", "file_path"}},
    {"performance", {"on"}},
    {"stroke", {"on", "save"}},
    {"dev.", {"algorithm", "factor", "factors"}},
};

// Searching backwards from position 0 can match only at the start, so this is a prefix test:
// dev.pen becomes "dev.", while device, which lacks the dot, stays as it is.
std::string sectionKind(const std::string& section) {
    return section.rfind("dev.", 0) == 0 ? "dev." : section;
}

// Accepts \n and \r\n ends. Empty lines are kept, a last line without a line end still counts, and
// a final line end adds no extra empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

TEST(ExampleSettings, EverySettingReadsAsItsDefault) {
    // The reader treats a missing file as one without values, so without this check every
    // expectation below would pass for nothing.
    ASSERT_TRUE(fileExists(examplePath)) << "the build writes the example beside the installer";
    SettingsFile example(examplePath);
    for (const auto& [section, keys] : keysRead) {
        // "dev." is a prefix, not a section that could be read; the loop over the section names
        // covers the models instead.
        if (section == "dev.") continue;
        for (const std::string& key : keys) {
            SCOPED_TRACE(section + "/" + key);
            // No value at all: every switch off, the level info, no log file.
            EXPECT_EQ(example.getString(toWide(section), toWide(key)), L"");
            EXPECT_FALSE(example.getBool(toWide(section), toWide(key)));
        }
    }
    for (const std::wstring& name : example.getSectionNames())
        EXPECT_NE(sectionKind(toNarrow(name)), "dev.") << "a model section that is not commented out";
    StrokeStage stage;
    stage.load(example);
    EXPECT_EQ(stage.registeredCount(), 0u);
}

// A support person uncomments a line of the example to switch something on:
// each commented line must be a key the library reads, and be read once
// uncommented; together they show every key.
TEST(ExampleSettings, EachCommentedKeyIsReadOnceUncommented) {
    std::string text = readFile(examplePath);
    ASSERT_FALSE(text.empty());
    std::vector<std::string> lines = splitLines(text);
    std::map<std::string, std::set<std::string>> shown;
    // Carried from line to line: a key belongs to the last header seen, whether or not that header
    // is commented out.
    std::string section;
    std::wstring trial = besideTestProgram(L"example-trial.ini");
    for (const std::string& line : lines) {
        // Takes off one leading semicolon, so commented and active headers are recognized alike.
        std::string bare = line.rfind(';', 0) == 0 ? line.substr(1) : line;
        if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
            section = bare.substr(1, bare.size() - 2);
            continue;
        }
        size_t equals = bare.find('=');
        // Keeps only commented key lines. A space before the equals sign marks prose, so ";on=1"
        // is tested and "; use on=1" is not. Without any space find returns npos, which is never
        // below equals, and spaces within the value do no harm.
        if (line.empty() || line[0] != ';' || equals == std::string::npos || bare.find(' ') < equals) continue;
        std::string key = bare.substr(0, equals), value = bare.substr(equals + 1);
        SCOPED_TRACE(section + "/" + key);
        // Has to stop the test here, since at() below throws for an unknown section.
        ASSERT_TRUE(keysRead.count(sectionKind(section)));
        EXPECT_TRUE(keysRead.at(sectionKind(section)).count(key)) << "the library reads no such key";
        // The trial file holds this one setting, so the value read back cannot come from another
        // line of the example.
        writeFile(trial, "[" + section + "]\r\n" + key + "=" + value + "\r\n");
        EXPECT_EQ(SettingsFile(trial).getString(toWide(section), toWide(key)), toWide(value));
        shown[sectionKind(section)].insert(key);
    }
    DeleteFileW(trial.c_str());
    // The loop finds keys shown but not read; this comparison also finds keys that are read but
    // never shown.
    EXPECT_EQ(shown, keysRead);
}
