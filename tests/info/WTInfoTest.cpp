#include "contexts/CtxManager.h"
#include "frame/Wintab.h"
#include "info/InfoTables.h"
#include "info/WTInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Nonzero on purpose: a stray terminator or zeroed byte behind an answer would be invisible in a
// zero-filled buffer.
constexpr uint8_t untouched = 0xCC;

struct Answer {
    UINT sizeQuery;
    UINT copied;
    std::vector<uint8_t> bytes; // the copy, with a guard zone behind it
};

// Makes two calls for each question, the size query with a null buffer and then the copy. An item
// whose query has a side effect therefore sees it before the copy. The largest size listed in
// these tests is 424 bytes, which leaves 600 of the 1024 as guard zone.
Answer ask(bool wide, UINT category, UINT index) {
    Answer a;
    a.sizeQuery = wide ? WTInfoW(category, index, nullptr) : WTInfoA(category, index, nullptr);
    a.bytes.assign(1024, untouched);
    a.copied = wide ? WTInfoW(category, index, a.bytes.data()) : WTInfoA(category, index, a.bytes.data());
    return a;
}

// With from = 0 this proves that nothing was written; with from = the expected size it proves that
// the copy stopped there. A stray write of 0xCC itself would go unnoticed.
bool untouchedFrom(const std::vector<uint8_t>& bytes, size_t from) {
    for (size_t i = from; i < bytes.size(); ++i)
        if (bytes[i] != untouched) return false;
    return true;
}

// Copies the bytes out instead of casting the pointer, so alignment and aliasing don't matter. The
// size isn't checked: if the query wrote nothing, the result is made of guard bytes and fails the
// comparison at the caller.
template <class T>
T valueOf(const Answer& a) {
    T value;
    std::memcpy(&value, a.bytes.data(), sizeof value);
    return value;
}

// Counts UTF-16 units, not bytes. The count may include the terminator, which then becomes part of
// the string and is compared too.
std::wstring wideText(const Answer& a, size_t units) {
    return std::wstring(reinterpret_cast<const wchar_t*>(a.bytes.data()), units);
}

// Writes the shared description and leaves the built tables alone, so a change shows only if the
// query still reads the region. The fatal assertion leaves just this helper; the calling test runs
// on.
void setTablet(uint32_t maxX, uint32_t maxY, uint16_t maxPressure, uint16_t reportRate) {
    TabletInfo* info = ctxManager.tabletInfo();
    ASSERT_NE(info, nullptr);
    info->maxX = maxX;
    info->maxY = maxY;
    info->maxPressure = maxPressure;
    info->reportRate = reportRate;
}

// Decides how an answer is checked. A text ends with a terminator counted in its size, a button
// text has none, and nothingWritten reports a size but leaves the buffer as it was. A whole
// context is the one kind whose ANSI size is neither equal to the wide size nor half of it.
enum class Kind { value, text, buttonText, nothingWritten, wholeContext };

struct Item {
    UINT category;
    UINT index;
    UINT wideSize;
    Kind kind;
};

// Every item the query answers, with its wide size.
std::vector<Item> everyAnsweredItem() {
    std::vector<Item> items;
    items.push_back({0, 0, 424, Kind::nothingWritten});
    items.push_back({0, 5, 424, Kind::nothingWritten});
    items.push_back({1, 1, 34, Kind::text});
    items.push_back({1, 2, 2, Kind::value});
    items.push_back({1, 3, 2, Kind::value});
    items.push_back({1, 4, 4, Kind::value});
    items.push_back({1, 5, 4, Kind::value});
    for (UINT category : {3u, 4u, 400u}) {
        items.push_back({category, 0, 212, Kind::wholeContext});
        items.push_back({category, 1, 42, Kind::text});
        for (UINT index = 2; index <= 34; ++index) items.push_back({category, index, 4, Kind::value});
    }
    const UINT deviceSizes[20] = {0, 26, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 16, 16, 16, 16, 16, 48, 0, 30};
    for (UINT index = 1; index <= 19; ++index) {
        if (deviceSizes[index] == 0) continue;
        Kind kind = (index == 1 || index == 19) ? Kind::text : Kind::value;
        items.push_back({100, index, deviceSizes[index], kind});
    }
    const UINT buttonTextUnits[3] = {8, 3, 6};
    const UINT nameUnits[3] = {4, 15, 6};
    const UINT cursorSizes[21] = {0, 0, 4, 4, 1, 1, 0, 32, 32, 1, 8, 1, 1, 8, 1, 4, 4, 4, 4, 4, 4};
    for (UINT n = 0; n < 12; ++n) {
        UINT category = 200 + n;
        items.push_back({category, 1, (nameUnits[n % 3] + 1) * 2, Kind::text});
        for (UINT index = 2; index <= 20; ++index) {
            if (index == 6) {
                // One name: its zero and the list's.
                items.push_back({category, 6, (buttonTextUnits[n % 3] + 2) * 2, Kind::buttonText});
                continue;
            }
            Kind kind = (index == 11 || index == 14) ? Kind::nothingWritten : Kind::value;
            items.push_back({category, index, cursorSizes[index], kind});
        }
    }
    return items;
}

} // namespace

// Size query against copy, and ANSI against wide, for every answered item.
TEST(Info, EveryItemAnswersItsSizeAndCopiesExactlyThatMuchInBothCharacterSets) {
    setTablet(900, 600, 255, 200);
    for (const Item& item : everyAnsweredItem()) {
        SCOPED_TRACE("category " + std::to_string(item.category) + " index " + std::to_string(item.index));
        Answer w = ask(true, item.category, item.index);
        Answer a = ask(false, item.category, item.index);
        EXPECT_EQ(w.sizeQuery, item.wideSize);
        EXPECT_EQ(w.copied, item.wideSize);
        EXPECT_EQ(a.sizeQuery, a.copied);
        switch (item.kind) {
        case Kind::nothingWritten:
            EXPECT_EQ(a.copied, item.wideSize);
            EXPECT_TRUE(untouchedFrom(w.bytes, 0));
            EXPECT_TRUE(untouchedFrom(a.bytes, 0));
            break;
        case Kind::value:
            EXPECT_EQ(a.copied, item.wideSize);
            EXPECT_TRUE(untouchedFrom(w.bytes, item.wideSize));
            EXPECT_EQ(std::memcmp(w.bytes.data(), a.bytes.data(), item.wideSize), 0);
            EXPECT_TRUE(untouchedFrom(a.bytes, item.wideSize));
            break;
        case Kind::text:
        case Kind::buttonText: {
            // A text ends with one zero, a button-name list with two.
            const UINT zeros = item.kind == Kind::text ? 1 : 2;
            const UINT units = item.wideSize / 2 - zeros;
            std::wstring text = wideText(w, units);
            EXPECT_TRUE(untouchedFrom(w.bytes, item.wideSize));
            for (UINT i = units; i < units + zeros; ++i) EXPECT_EQ(w.bytes[i * 2] | w.bytes[i * 2 + 1], 0) << i;
            // Every fixed text is plain ASCII: one byte per unit.
            EXPECT_EQ(a.copied, item.wideSize / 2);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.bytes.data()), units),
                      std::string(text.begin(), text.end()));
            for (UINT i = units; i < units + zeros; ++i) EXPECT_EQ(a.bytes[i], 0) << i;
            EXPECT_TRUE(untouchedFrom(a.bytes, a.copied));
            break;
        }
        case Kind::wholeContext: {
            EXPECT_EQ(a.copied, 172u);
            EXPECT_TRUE(untouchedFrom(w.bytes, 212));
            EXPECT_TRUE(untouchedFrom(a.bytes, 172));
            LOGCONTEXTW wide = valueOf<LOGCONTEXTW>(w);
            LOGCONTEXTA ansi = valueOf<LOGCONTEXTA>(a);
            EXPECT_STREQ(wide.lcName, L"VORNA Tablet Context");
            EXPECT_STREQ(ansi.lcName, "VORNA Tablet Context");
            EXPECT_EQ(ansi.lcName[39], 0);
            EXPECT_EQ(std::memcmp(&wide.lcOptions, &ansi.lcOptions, LC_FIELDS_SIZE), 0);
            break;
        }
        }
    }
}

// Many of the pairs lie just outside an answered range, such as index 35 of a context or category
// 212 after the last cursor; others hit gaps inside one, such as device indexes 11 and 18.
TEST(Info, UnlistedCategoriesAndIndexesAnswerZeroAndWriteNothing) {
    std::vector<std::pair<UINT, UINT>> unlisted = {
        {1, 0}, {1, 6}, {1, 10}, {2, 0}, {2, 1}, {2, 7}, {3, 35}, {4, 0xFFFFFFFF}, {400, 35},
        {401, 0}, {401, 1}, {500, 0}, {5, 0}, {99, 1}, {100, 0}, {100, 11}, {100, 18}, {100, 20},
        {101, 1}, {199, 1}, {200, 0}, {200, 21}, {211, 0xFFFFFFFF}, {212, 1}, {300, 1}, {399, 1},
        {0xFFFFFFFF, 0}, {0xFFFFFFFF, 1}};
    for (auto [category, index] : unlisted) {
        SCOPED_TRACE("category " + std::to_string(category) + " index " + std::to_string(index));
        for (bool wide : {true, false}) {
            // An arbitrary marker, set anew for each character set: an unanswered query must leave
            // the thread's last error as it found it.
            SetLastError(4242);
            Answer answer = ask(wide, category, index);
            EXPECT_EQ(GetLastError(), 4242u);
            EXPECT_EQ(answer.sizeQuery, 0u);
            EXPECT_EQ(answer.copied, 0u);
            EXPECT_TRUE(untouchedFrom(answer.bytes, 0));
        }
    }
}

TEST(Info, InterfaceAndDeviceValues) {
    setTablet(900, 600, 255, 200);
    // The length of 17 takes in the terminator on both sides, so a missing one fails here.
    EXPECT_EQ(wideText(ask(true, 1, 1), 17), std::wstring(L"VORNA Wintab 1.1", 17));
    EXPECT_EQ(valueOf<uint16_t>(ask(true, 1, 2)), 0x0101);
    EXPECT_EQ(valueOf<uint16_t>(ask(true, 1, 3)), 0x0100);
    EXPECT_EQ(valueOf<uint32_t>(ask(true, 1, 4)), 1u);
    EXPECT_EQ(valueOf<uint32_t>(ask(true, 1, 5)), 12u);

    EXPECT_EQ(wideText(ask(true, 100, 1), 13), std::wstring(L"VORNA Tablet", 13));
    EXPECT_EQ(wideText(ask(true, 100, 19), 15), std::wstring(L"non-pluginplay", 15));
    const std::pair<UINT, uint32_t> words[] = {{2, 12}, {3, 12}, {4, 0}, {5, 200}, {6, 0x15F7},
                                               {7, 0},  {8, 0},  {9, 0}, {10, 0}};
    for (auto [index, expected] : words) EXPECT_EQ(valueOf<uint32_t>(ask(true, 100, index)), expected) << index;

    struct AxisCase {
        UINT index;
        AXIS expected;
    };
    // The 900, 600 and 255 come from setTablet; the 1024 at index 14 is fixed. The last member is
    // a 16.16 fixed-point resolution, so 0x07D00000 stands for 2000.
    const AxisCase axes[] = {{12, {0, 900, 1, 0x07D00000}},
                             {13, {0, 600, 1, 0x07D00000}},
                             {14, {0, 1024, 3, 0x07D00000}},
                             {15, {0, 255, 0, 0}},
                             {16, {0, 255, 2, 0}}};
    for (const AxisCase& c : axes) {
        AXIS got = valueOf<AXIS>(ask(true, 100, c.index));
        EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0) << c.index;
    }
    Answer orientation = ask(true, 100, 17);
    // One answer holds three axis records back to back, 3 * 16 = 48 bytes.
    const AXIS expected[3] = {{0, 3600, 3, 0x0E100000}, {-900, 900, 3, 0x0E100000}, {0, 3600, 3, 0x0E100000}};
    EXPECT_EQ(std::memcmp(orientation.bytes.data(), expected, sizeof expected), 0);
}

TEST(Info, DefaultContextValuesInEveryContextCategory) {
    setTablet(900, 600, 255, 200);
    // The virtual screen can start left of or above the primary monitor. A negative origin then
    // wraps, -1920 to 0xFFFFF880, and still has the same bits as the signed context field.
    const uint32_t left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const uint32_t width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Indexes 2 to 34, in field order.
    const uint32_t fields[33] = {1,      0,       0x1F,    0x7FF0,  0,       200,    0x15F7,  0,     0x15F7,
                                 0xFFFFFFFF, 0xFFFFFFFF, 0, 0,     0,       900,     600,    0,       left,
                                 top,    0,       width,   height,  0,       0x10000, 0x10000, 0x10000, 0,
                                 left,   top,     width,   height,  0x10000, 0x10000};
    for (UINT category : {3u, 4u, 400u}) {
        Answer whole = ask(true, category, 0);
        LOGCONTEXTW context = valueOf<LOGCONTEXTW>(whole);
        EXPECT_EQ(std::memcmp(&context.lcOptions, fields, sizeof fields), 0) << category;
        EXPECT_EQ(wideText(ask(true, category, 1), 21), std::wstring(L"VORNA Tablet Context", 21));
        // Index 2 is the first field, so index 7 reads fields[5], the report rate of 200, and
        // index 16 reads fields[14], the X extent of 900.
        for (UINT index = 2; index <= 34; ++index)
            EXPECT_EQ(valueOf<uint32_t>(ask(true, category, index)), fields[index - 2])
                << "category " << category << " index " << index;
    }
}

TEST(Info, CursorValuesByKindWithTheThirdGroupsExceptions) {
    struct Expected {
        const wchar_t* name;
        uint8_t buttons, buttonBits;
        const wchar_t* buttonText;
        uint8_t sysMap[8];
        uint8_t npButton;
        uint32_t npMarks[2];
        uint32_t physId, mode, capabilities, type;
    };
    const Expected puck{L"Puck", 16, 5, L"button 1", {2, 1, 4, 7}, 110, {3407921, 6422528}, 0, 1, 0, 0x8000};
    const Expected stylus{L"Pressure Stylus", 3, 3, L"tip", {1, 2, 4, 8, 16, 32, 64, 128}, 0, {23, 23}, 0, 0, 1, 0x4000};
    const Expected eraser{L"Eraser", 1, 3, L"eraser", {1, 2, 4, 8, 16, 32, 64, 128}, 0, {23, 23}, 0, 1, 5, 0xC000};
    for (UINT n = 0; n < 12; ++n) {
        UINT category = 200 + n;
        SCOPED_TRACE("cursor " + std::to_string(category));
        Expected e = n % 3 == 0 ? puck : n % 3 == 1 ? stylus : eraser;
        // The third group is 206 to 208, but its puck, 206, has no exception. 207 is a stylus (7 %
        // 3 = 1) and 208 an eraser (8 % 3 = 2).
        if (category == 207 || category == 208) {
            e.buttonBits = 4;
            e.physId = 461469205;
            e.type = 0x4802;
        }
        size_t nameUnits = std::wcslen(e.name), buttonUnits = std::wcslen(e.buttonText);
        // The name is compared with its terminator; the button text below has none, so just its
        // own units are read.
        EXPECT_EQ(wideText(ask(true, category, 1), nameUnits + 1), std::wstring(e.name, nameUnits + 1));
        EXPECT_EQ(valueOf<uint32_t>(ask(true, category, 2)), 1u);
        EXPECT_EQ(valueOf<uint32_t>(ask(true, category, 3)), 0x15F7u);
        EXPECT_EQ(valueOf<uint8_t>(ask(true, category, 4)), e.buttons);
        EXPECT_EQ(valueOf<uint8_t>(ask(true, category, 5)), e.buttonBits);
        EXPECT_EQ(wideText(ask(true, category, 6), buttonUnits), std::wstring(e.buttonText));
        // Buttons 0 to 15 map to themselves and the upper 16 entries stay zero.
        uint8_t buttonMap[32] = {};
        for (uint8_t i = 0; i < 16; ++i) buttonMap[i] = i;
        EXPECT_EQ(std::memcmp(ask(true, category, 7).bytes.data(), buttonMap, 32), 0);
        uint8_t sysMap[32] = {};
        std::memcpy(sysMap, e.sysMap, sizeof e.sysMap);
        EXPECT_EQ(std::memcmp(ask(true, category, 8).bytes.data(), sysMap, 32), 0);
        EXPECT_EQ(valueOf<uint8_t>(ask(true, category, 9)), e.npButton);
        // Must stay ahead of the query for index 13, which resets these marks.
        EXPECT_EQ(std::memcmp(ask(true, category, 10).bytes.data(), e.npMarks, 8), 0);
        EXPECT_EQ(valueOf<uint8_t>(ask(true, category, 12)), 1);
        const uint32_t tpMarks[2] = {23, 23};
        EXPECT_EQ(std::memcmp(ask(true, category, 13).bytes.data(), tpMarks, 8), 0);
        const std::pair<UINT, uint32_t> words[] = {{15, e.physId}, {16, e.mode}, {17, 0}, {18, 0},
                                                   {19, e.capabilities}, {20, e.type}};
        for (auto [index, expected] : words) EXPECT_EQ(valueOf<uint32_t>(ask(true, category, index)), expected) << index;
    }
}

namespace {

// A caller's view of a button-name list held in exactly the bytes the size
// query gave: the names up to the empty one, and whether that empty name (the
// list's own zero) came before the end of the bytes.
struct NameList {
    std::vector<std::string> names;
    bool ended = false;
};

template <class Char>
NameList walkNames(const std::vector<uint8_t>& bytes) {
    NameList list;
    const size_t units = bytes.size() / sizeof(Char);
    std::vector<Char> text(units);
    std::memcpy(text.data(), bytes.data(), units * sizeof(Char));
    size_t at = 0;
    while (at < units) {
        size_t end = at;
        while (end < units && text[end] != 0) ++end;
        if (end == units) break; // a name with no zero before the end
        if (end == at) {
            list.ended = true;
            break;
        }
        list.names.emplace_back(text.begin() + at, text.begin() + end); // the fixed names are ASCII
        at = end + 1;
    }
    return list;
}

} // namespace

// Every cursor's button names, in both character sets, as a program reads
// them: it asks the size, hands over exactly that many bytes and walks the
// list to its closing zero.
TEST(Info, ButtonNamesAreAZeroEndedListEndedByOneMoreZero) {
    const std::vector<std::string> kindNames[3] = {{"button 1"}, {"tip"}, {"eraser"}};
    for (UINT n = 0; n < 12; ++n) {
        const UINT category = WTI_CURSORS + n;
        for (bool wide : {true, false}) {
            SCOPED_TRACE("cursor " + std::to_string(category) + (wide ? " wide" : " ANSI"));
            const std::vector<std::string>& expected = kindNames[n % 3];
            const UINT unit = wide ? 2 : 1;
            UINT units = 1; // the list's own zero
            for (const std::string& name : expected) units += static_cast<UINT>(name.size()) + 1;
            const UINT size = wide ? WTInfoW(category, CSR_BTNNAMES, nullptr) : WTInfoA(category, CSR_BTNNAMES, nullptr);
            EXPECT_EQ(size, units * unit);

            std::vector<uint8_t> exact(size + 64, untouched);
            const UINT copied = wide ? WTInfoW(category, CSR_BTNNAMES, exact.data())
                                     : WTInfoA(category, CSR_BTNNAMES, exact.data());
            EXPECT_EQ(copied, size);
            EXPECT_TRUE(untouchedFrom(exact, size)) << "written past the size it answered";
            exact.resize(size);
            const NameList list = wide ? walkNames<wchar_t>(exact) : walkNames<char>(exact);
            EXPECT_TRUE(list.ended) << "the walk runs past the bytes handed out";
            EXPECT_EQ(list.names, expected);
            // The list's zero is its last unit: nothing follows it.
            EXPECT_EQ(std::memcmp(exact.data() + size - 2 * unit, "\0\0\0\0", 2 * unit), 0);
            // No whole-cursor record carries the list another way.
            EXPECT_EQ(wide ? WTInfoW(category, 0, nullptr) : WTInfoA(category, 0, nullptr), 0u);
        }
    }
}

TEST(Info, AskingTangentialMarksResetsThatCursorsNormalMarksOnly) {
    const uint32_t fresh[2] = {23, 23}, reset[2] = {0, 1};
    EXPECT_EQ(std::memcmp(ask(true, 201, CSR_NPBTNMARKS).bytes.data(), fresh, 8), 0);
    // The null buffer is the point: the size query alone already causes the reset.
    EXPECT_EQ(WTInfoW(201, CSR_TPBTNMARKS, nullptr), 8u);
    EXPECT_EQ(std::memcmp(ask(true, 201, CSR_NPBTNMARKS).bytes.data(), reset, 8), 0);
    EXPECT_EQ(std::memcmp(ask(false, 201, CSR_NPBTNMARKS).bytes.data(), reset, 8), 0);
    // 204 is a stylus like 201 and starts with the same marks, so it would show a reset that
    // spread to other cursors.
    EXPECT_EQ(std::memcmp(ask(true, 204, CSR_NPBTNMARKS).bytes.data(), fresh, 8), 0);
}

// An application keeps the description of its first query; the producer's
// refresh rewrites exactly the eight tablet-dependent entries.
TEST(Info, TabletValuesAreTakenAtTheFirstQueryAndRewrittenOnlyByTheRefresh) {
    setTablet(900, 600, 255, 200);
    auto snapshot = [] {
        std::vector<uint32_t> v;
        v.push_back(valueOf<uint32_t>(ask(true, 3, 7)));   // lcPktRate
        v.push_back(valueOf<uint32_t>(ask(true, 3, 16)));  // lcInExtX
        v.push_back(valueOf<uint32_t>(ask(true, 3, 17)));  // lcInExtY
        v.push_back(valueOf<uint32_t>(ask(true, 100, 5))); // DVC_PKTRATE
        v.push_back(valueOf<AXIS>(ask(true, 100, 12)).axMax);
        v.push_back(valueOf<AXIS>(ask(true, 100, 13)).axMax);
        v.push_back(valueOf<AXIS>(ask(true, 100, 15)).axMax);
        v.push_back(valueOf<AXIS>(ask(true, 100, 16)).axMax);
        return v;
    };
    const std::vector<uint32_t> first = {200, 900, 600, 200, 900, 600, 255, 255};
    EXPECT_EQ(snapshot(), first);
    // Changes the region after the first query; the answers must stay as they were.
    setTablet(44000, 33000, 8191, 133);
    EXPECT_EQ(snapshot(), first);

    TabletInfo described{};
    described.maxX = 31000;
    described.maxY = 19000;
    described.maxPressure = 2047;
    described.reportRate = 250;
    // The values come from the argument: the region still holds 44000 by 33000, so a refresh that
    // read it would fail the next check.
    refreshInfoTables(described);
    EXPECT_EQ(snapshot(), (std::vector<uint32_t>{250, 31000, 19000, 250, 31000, 19000, 2047, 2047}));
    EXPECT_EQ(valueOf<uint32_t>(ask(true, 1, 5)), 12u);
    EXPECT_EQ(valueOf<AXIS>(ask(true, 100, 14)).axMax, 1024);
}

// A program started before the driver answers from the region as it is at
// each query, and keeps the first description that has a tablet in it: both
// extents and a pressure range.
TEST(Info, TabletValuesFollowTheRegionUntilATabletIsDescribed) {
    // The steps build on each other and their order matters: the first three leave the tables open
    // to change, the fourth fixes them, and the last two must no longer have an effect.
    struct Step {
        const char* what;
        uint32_t maxX, maxY;
        uint16_t maxPressure, reportRate;
        std::vector<uint32_t> answered; // lcPktRate, lcInExtX, DVC_Y axMax, DVC_NPRESSURE axMax
    } steps[] = {
        {"no driver yet", 0, 0, 0, 0, {0, 0, 0, 0}},
        {"a rate only", 0, 0, 0, 133, {133, 0, 0, 0}},
        {"extents without pressure", 900, 600, 0, 200, {200, 900, 600, 0}},
        {"a tablet", 900, 600, 255, 200, {200, 900, 600, 255}},
        {"a later description", 44000, 33000, 8191, 133, {200, 900, 600, 255}},
        {"the region emptied", 0, 0, 0, 0, {200, 900, 600, 255}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        setTablet(step.maxX, step.maxY, step.maxPressure, step.reportRate);
        std::vector<uint32_t> answered = {valueOf<uint32_t>(ask(true, 3, 7)), valueOf<uint32_t>(ask(false, 3, 16)),
                                          static_cast<uint32_t>(valueOf<AXIS>(ask(true, 100, 13)).axMax),
                                          static_cast<uint32_t>(valueOf<AXIS>(ask(true, 100, 15)).axMax)};
        EXPECT_EQ(answered, step.answered);
        EXPECT_EQ(valueOf<uint32_t>(ask(true, 1, 5)), 12u); // the fixed entries are built once
    }
}

// A refresh before any query must not keep the tables from being built.
TEST(Info, RefreshBeforeTheFirstQueryLeavesTheBuildToIt) {
    TabletInfo described{};
    described.maxX = 31000;
    described.reportRate = 250;
    // Without a pressure range this isn't yet a full tablet, so the region is still followed and
    // has to agree with the refreshed values.
    setTablet(31000, 0, 0, 250);
    refreshInfoTables(described);
    // The cursor count isn't part of any description, so a 12 here shows that the query built the
    // tables in spite of the earlier refresh.
    EXPECT_EQ(valueOf<uint32_t>(ask(true, 1, 5)), 12u);
    EXPECT_EQ(valueOf<uint32_t>(ask(true, 3, 16)), 31000u);
    EXPECT_EQ(valueOf<uint32_t>(ask(true, 100, 2)), 12u);
}

TEST(Info, ConcurrentFirstQueriesBuildOnce) {
    constexpr int threads = 16;
    std::atomic<int> waiting{threads};
    // Whole integers rather than vector<bool>, which packs its elements into shared words: threads
    // writing neighbouring results would race.
    std::vector<UINT> cursors(threads), names(threads);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            waiting.fetch_sub(1);
            // Spins until all 16 threads have arrived, so that their first queries overlap as
            // closely as possible.
            while (waiting.load() > 0) {
            }
            UINT count = 0;
            WTInfoW(WTI_INTERFACE, IFC_NCURSORS, &count);
            cursors[i] = count;
            wchar_t name[32] = {};
            // Asks for the last cursor, 211, so a thread let through before the tables were
            // complete would likely miss it. 14 is the size of "Eraser" with its terminator, 7
            // units of 2 bytes.
            names[i] = WTInfoW(WTI_CURSORS + 11, CSR_NAME, name) == 14 && std::wcscmp(name, L"Eraser") == 0;
        });
    }
    for (auto& t : pool) t.join();
    for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(cursors[i], 12u) << i;
        EXPECT_TRUE(names[i]) << i;
    }
    UINT count = 0;
    WTInfoA(WTI_INTERFACE, IFC_NCURSORS, &count);
    EXPECT_EQ(count, 12u);
}
