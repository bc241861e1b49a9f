// Settings files written to break the reader: binary bytes, a megabyte-long
// line, duplicate sections, numbers out of every range. Each reader still
// answers within its bounds, and what is readable stays readable.
#include "frame/SettingsFile.h"
#include "common/DriverFolder.h"
#include "support/Helper.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <string>

using namespace WT;

namespace {

class HostileSettings : public ::testing::Test {
protected:
    ~HostileSettings() override { DeleteFileW(path_.c_str()); }
    const SettingsFile& write(const std::string& content) {
        writeFile(path_, content);
        return settings_;
    }
    std::wstring path_ = besideTestProgram(L"hostile-settings.ini");
    SettingsFile settings_{path_};
};

// Bytes of every value, with zeros, lone carriage returns and brackets, in
// an order that repeats only after a long while.
std::string binaryBytes(size_t count) {
    std::string bytes;
    uint32_t state = 12345;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 23);
    }
    return bytes;
}

// The section names are complete names of the file, none longer than what a
// reader could have been given.
void expectBoundedNames(const std::vector<std::wstring>& names) {
    size_t total = 0;
    for (const auto& name : names) total += name.size() + 1;
    EXPECT_LE(total, 2047u);
}

const std::string goodTail = "\r\n[good]\r\nnumber=42\r\nflag=on\r\nratio=0.5\r\nname= tail \r\n";

void expectGoodTail(const SettingsFile& settings) {
    EXPECT_EQ(settings.getInt(L"good", L"number"), 42);
    EXPECT_TRUE(settings.getBool(L"good", L"flag"));
    EXPECT_FLOAT_EQ(settings.getFloat(L"good", L"ratio", 9.0f), 0.5f);
    EXPECT_EQ(settings.getString(L"good", L"name"), L"tail");
}

} // namespace

// Junk in front of a good section: the junk reads as nothing usable, the
// section after it as written.
TEST_F(HostileSettings, BinaryBytesLeaveTheSectionsAfterThemReadable) {
    struct Case {
        const char* what;
        std::string junk;
    } cases[] = {
        {"binary bytes", binaryBytes(64 * 1024)},
        {"zero bytes", std::string(4096, '\0')},
        {"an unclosed bracket and lone carriage returns", "[half\r\r\r=\r[\r]]]=x\r"},
        {"control bytes", std::string("\x01\x02\x1a\x7f\x80\xff\xfe", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SettingsFile& settings = write(c.junk + goodTail);
        expectGoodTail(settings);
        std::vector<std::wstring> names = settings.getSectionNames();
        expectBoundedNames(names);
        // The reads of a section that is not there stay empty.
        EXPECT_EQ(settings.getString(L"log", L"on"), L"");
        EXPECT_EQ(settings.getInt(L"log", L"on"), 0);
        EXPECT_FALSE(settings.getBool(L"log", L"on"));
        EXPECT_FLOAT_EQ(settings.getFloat(L"log", L"on", 3.0f), 3.0f);
    }
}

// A megabyte in one value, one key, one section name or one line with no
// equals sign: values are cut at the reader's 1023 units and the lines after
// it are read as written.
TEST_F(HostileSettings, AMegabyteLineIsCutAndTheLinesAfterItAreRead) {
    const std::string mega(1 << 20, 'x');
    struct Case {
        const char* what;
        std::string content;
        std::wstring longValue;
    } cases[] = {
        {"long value", "[big]\r\nlong=" + mega + "\r\nafter=5" + goodTail, std::wstring(1023, L'x')},
        {"long key", "[big]\r\n" + mega + "=1\r\nafter=5" + goodTail, L""},
        {"long line without equals", "[big]\r\n" + mega + "\r\nafter=5" + goodTail, L""},
        {"long section name", "[big]\r\nafter=5\r\n[" + mega + "]\r\nlong=1" + goodTail, L""},
        {"long number", "[big]\r\nlong=" + std::string(1 << 20, '7') + "\r\nafter=5" + goodTail,
         std::wstring(1023, L'7')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SettingsFile& settings = write(c.content);
        expectGoodTail(settings);
        EXPECT_EQ(settings.getInt(L"big", L"after"), 5);
        EXPECT_EQ(settings.getString(L"big", L"long"), c.longValue);
        EXPECT_EQ(settings.getInt(L"big", L"long"), 0); // no number of 32 bits
        std::vector<std::wstring> names = settings.getSectionNames();
        expectBoundedNames(names);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), L"big");
    }
}

// Sections and keys given twice: each read answers with one of the values
// written, the same on every read; a thousand sections fill the names buffer
// with whole names only.
TEST_F(HostileSettings, DuplicateSectionsAndKeysGiveOneOfTheirValues) {
    const SettingsFile& settings =
        write("[dup]\r\nv=1\r\nkey=first\r\nkey=second\r\n[other]\r\nw=2\r\n[DUP]\r\nv=3\r\nonly=9\r\n[dup]\r\nv=4\r\n");
    int32_t v = settings.getInt(L"dup", L"v");
    EXPECT_TRUE(v == 1 || v == 3 || v == 4) << v;
    EXPECT_EQ(settings.getInt(L"dup", L"v"), v);
    std::wstring key = settings.getString(L"dup", L"key");
    EXPECT_TRUE(key == L"first" || key == L"second");
    int32_t only = settings.getInt(L"dup", L"only");
    EXPECT_TRUE(only == 0 || only == 9) << only;
    EXPECT_EQ(settings.getInt(L"other", L"w"), 2);

    std::string many;
    for (int i = 0; i < 1000; ++i) many += "[dev." + std::to_string(i) + "]\r\nalgorithm=curve_down\r\n";
    std::vector<std::wstring> names = write(many).getSectionNames();
    expectBoundedNames(names);
    ASSERT_GT(names.size(), 100u);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(names[i], L"dev." + std::to_wstring(i)) << "a name cut by the end of the buffer";
    }
}

// Numbers beyond every range the readers have read as no number: 0 for
// whole numbers, the default for the others (a whole number is read from
// the digits in front of the point and exponent).
TEST_F(HostileSettings, NumbersOutOfRangeReadAsNone) {
    const SettingsFile& settings = write(
        "[n]\r\n"
        "over=2147483648\r\nunder=-2147483649\r\nhuge=99999999999999999999999999\r\n"
        "hugeneg=-99999999999999999999999999\r\nfloatover=3.5e38\r\nfloatunder=-1e39\r\n"
        "tiny=1e-50\r\nexp=1e99999999999\r\ndigits=" + std::string(900, '9') + "\r\n"
        "fraction=0." + std::string(900, '9') + "\r\n");
    struct Case {
        const wchar_t* key;
        int32_t asInt;
        float asFloat; // with the default -2
    } cases[] = {
        {L"over", 0, 2147483648.0f},
        {L"under", 0, -2147483649.0f},
        {L"huge", 0, 1e26f},
        {L"hugeneg", 0, -1e26f},
        {L"floatover", 3, -2.0f},
        {L"floatunder", -1, -2.0f},
        {L"tiny", 1, -2.0f},
        {L"exp", 1, -2.0f},
        {L"digits", 0, -2.0f},
        {L"fraction", 0, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(settings.getInt(L"n", c.key), c.asInt);
        EXPECT_FLOAT_EQ(settings.getFloat(L"n", c.key, -2.0f), c.asFloat);
        EXPECT_FALSE(settings.getBool(L"n", c.key));
    }
}
