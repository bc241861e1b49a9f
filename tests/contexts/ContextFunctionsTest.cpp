// The context functions in this process: arguments, names of every length,
// WTGet/WTSet round trips and the calls that are not offered.
#include "ContextOwners.h"
#include "contexts/AnsiContext.h"
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "contexts/MessageFilter.h"
#include "frame/ActivityTick.h"
#include "frame/ScopeExit.h"
#include "frame/UniqueHandle.h"
#include "support/ChildProcess.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Handles are 32-bit numbers in the context table but HCTX is pointer-sized, so the value is
// widened through uintptr_t first. hctx(2) is the handle a first open gives.
HCTX hctx(uint32_t handle) { return reinterpret_cast<HCTX>(static_cast<uintptr_t>(handle)); }

HWND testWindow(const wchar_t* title = L"context functions") { return WT::testWindow(title); }

// Each round adds one surrogate pair, which is two wchar_t units. With a count of 19 and one
// single unit before or after, the name is 39 units long, and the single unit decides whether
// pairs start at odd or even positions.
std::wstring pairs(const wchar_t* before, int count, const wchar_t* after) {
    std::wstring s = before;
    for (int i = 0; i < count; ++i) s += L"\xD83D\xDE00";
    return s + after;
}

// A context that WTOpenW accepts: the message base must be set, since a base of 0 is refused. PK_X
// | PK_Y makes a packet of 8 bytes, and the extent and sensitivity are there to be recognised when
// read back.
LOGCONTEXTW sampleContext() {
    LOGCONTEXTW c{};
    lstrcpyW(c.lcName, L"sample");
    c.lcMsgBase = WT_DEFBASE;
    c.lcPktData = PK_X | PK_Y;
    c.lcOutExtX = 1000;
    c.lcSysSensY = 0x10000;
    return c;
}

// A constant, so that the tick stamped by an open can be compared exactly.
uint64_t fixedTick() { return 123456789; }

// The calls made to let messages through, recorded instead of made.
struct FilterCall {
    HWND window;
    UINT message;
    DWORD action;
    // Needed by EXPECT_EQ on whole vectors, which compares length, order and each element.
    bool operator==(const FilterCall& o) const {
        return window == o.window && message == o.message && action == o.action;
    }
};

// Global because recordFilterCall stands behind a plain function pointer and can capture nothing.
// Whoever reads it must clear it before the calls of interest.
std::vector<FilterCall> filterCalls;

// Has the signature of ChangeWindowMessageFilterEx and answers TRUE, so the code under test goes
// on as if the system had agreed. The filter struct is not recorded.
BOOL WINAPI recordFilterCall(HWND window, UINT message, DWORD action, PCHANGEFILTERSTRUCT) {
    filterCalls.push_back({window, message, action});
    return TRUE;
}

// The expected calls in ascending order, which the comparison insists on: a base of 0x5000 gives
// 0x5000 to 0x5007, each with MSGFLT_ALLOW.
std::vector<FilterCall> contextMessages(HWND window, UINT msgBase) {
    std::vector<FilterCall> calls;
    for (UINT offset = 0; offset < 8; ++offset) calls.push_back({window, msgBase + offset, MSGFLT_ALLOW});
    return calls;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// FilterCall. Without it a failed comparison would print raw bytes.
void PrintTo(const FilterCall& c, std::ostream* out) {
    *out << "{" << c.window << ", 0x" << std::hex << c.message << ", " << std::dec << c.action << "}";
}

} // namespace

TEST(ContextFunctions, OpenStoresTheCallersContextAndMarksItsState) {
    HWND window = testWindow();
    WT::setActivityTickSource(fixedTick);
    LOGCONTEXTW c = sampleContext();
    // The caller's state bits are replaced while unknown bits are kept: obscured goes in, on top
    // and disabled come out, because this is the only context and it is opened with FALSE. Bit
    // 0x100 passes through unchanged.
    c.lcStatus = CXS_OBSCURED | 0x100;
    c.lcLocks = 0x55;
    HCTX context = WTOpenW(window, &c, FALSE);
    // Taken back before the first ASSERT, because a failing ASSERT returns at once and would leave
    // the fixed tick in place for later tests.
    WT::setActivityTickSource(nullptr);
    // The region's last handle starts at 1, so the first one drawn is 2. This holds only if
    // nothing was opened in the region before this test.
    ASSERT_EQ(context, hctx(2));
    EXPECT_EQ(lastActivityTick, 123456789u);

    LOGCONTEXTW got{};
    ASSERT_TRUE(WTGetW(context, &got));
    EXPECT_STREQ(got.lcName, L"sample");
    EXPECT_EQ(got.lcStatus, CXS_ONTOP | CXS_DISABLED | 0x100u);
    EXPECT_EQ(got.lcLocks, 0x55u);
    EXPECT_EQ(got.lcOutExtX, 1000);
    EXPECT_EQ(got.lcSysSensY, 0x10000u);
    ContextRecord* record = ctxManager.getContext(2);
    ASSERT_NE(record, nullptr);
    // Two LONGs, x and y, at 4 bytes each.
    EXPECT_EQ(record->packetSize, 8u);
    EXPECT_EQ(record->ownerProcessId, GetCurrentProcessId());
    EXPECT_EQ(record->window(), window);
    EXPECT_EQ(record->realCursor, 1u);
    EXPECT_EQ(record->saiVersion11, 0u);
}

TEST(ContextFunctions, SetThenGetReturnsWhatWasSetAndChangesThePacketSize) {
    HWND window = testWindow();
    LOGCONTEXTW c = sampleContext();
    HCTX context = WTOpenW(window, &c, TRUE);
    ASSERT_NE(context, nullptr);
    // A newly opened context goes on top, so this one pushes the first down to overlap order 1,
    // which is checked after the set.
    HCTX other = WTOpenW(window, &c, TRUE);

    LOGCONTEXTW changed = sampleContext();
    lstrcpyW(changed.lcName, L"changed");
    changed.lcStatus = CXS_ONTOP; // contradicts its place below `other`: stored anyway
    changed.lcMsgBase = 0x0400;
    changed.lcPktData = PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION;
    ASSERT_TRUE(WTSetW(context, &changed));
    LOGCONTEXTW got{};
    ASSERT_TRUE(WTGetW(context, &got));
    // Compares every byte, the unused end of the name too. That end is zero in `changed`, since
    // the struct began zeroed and the new name is longer than "sample".
    EXPECT_EQ(std::memcmp(&got, &changed, sizeof got), 0);
    // x, y and pressure take 4 bytes each and the orientation three ints: 12 + 12 = 24. The size
    // has to be worked out again on each set, not only on open.
    EXPECT_EQ(ctxManager.getContext(handleOf(context))->packetSize, 24u);
    // The place in the overlap order is kept apart from lcStatus: storing CXS_ONTOP does not raise
    // the context.
    EXPECT_EQ(ctxManager.getOverlapOrder(handleOf(context)), 1);

    // The ANSI forms carry the same fields.
    LOGCONTEXTA ansi{};
    ASSERT_TRUE(WTGetA(context, &ansi));
    EXPECT_STREQ(ansi.lcName, "changed");
    // The name field is 40 bytes in one form and 80 in the other, so the structs can't be compared
    // whole. From lcOptions on, both have the same layout.
    EXPECT_EQ(std::memcmp(&ansi.lcOptions, &changed.lcOptions, LC_FIELDS_SIZE), 0);
    lstrcpyA(ansi.lcName, "from ansi");
    ansi.lcPktData = PK_BUTTONS;
    ASSERT_TRUE(WTSetA(other, &ansi));
    ASSERT_TRUE(WTGetW(other, &got));
    EXPECT_STREQ(got.lcName, L"from ansi");
    // PK_BUTTONS alone is one DWORD, so setting through the ANSI form works out the packet size
    // again as well.
    EXPECT_EQ(ctxManager.getContext(handleOf(other))->packetSize, 4u);
}

// The packet mode comes back as the application gave it, whichever bits it
// holds: relative fields, a field it does not ask for, a field with only one
// mode, bits no field has.
TEST(ContextFunctions, GetReturnsThePacketModeAsOpenedAndSetInBothForms) {
    HWND window = testWindow();
    const uint32_t data = PK_SERIAL_NUMBER | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
    const uint32_t modes[] = {0,
                              PK_BUTTONS,
                              PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE,
                              PK_Z | PK_TANGENT_PRESSURE,
                              PK_SERIAL_NUMBER | PK_TIME,
                              0xFFFFFFFF};
    // Reads the mode through either form. The 0x5A fill makes a field that was never written come
    // back as 0x5A5A5A5A, which is neither one of the modes nor the complement of one.
    auto got = [](HCTX context, bool wide) {
        LOGCONTEXTW w;
        LOGCONTEXTA a;
        std::memset(&w, 0x5A, sizeof w);
        std::memset(&a, 0x5A, sizeof a);
        const BOOL ok = wide ? WTGetW(context, &w) : WTGetA(context, &a);
        EXPECT_TRUE(ok);
        return wide ? w.lcPktMode : a.lcPktMode;
    };
    for (uint32_t mode : modes) {
        for (bool wideOpen : {true, false}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (wideOpen ? " opened wide" : " opened ANSI"));
            LOGCONTEXTW c = sampleContext();
            c.lcPktData = data;
            c.lcPktMode = mode;
            LOGCONTEXTA ansi;
            toLOGCONTEXTA(c, ansi);
            HCTX context = wideOpen ? WTOpenW(window, &c, TRUE) : WTOpenA(window, &ansi, TRUE);
            ASSERT_NE(context, nullptr);
            EXPECT_EQ(got(context, true), mode);
            EXPECT_EQ(got(context, false), mode);
            // Set in the other form, to the bits it did not have.
            c.lcPktMode = ~mode;
            toLOGCONTEXTA(c, ansi);
            // A context opened wide is set through ANSI and the other way round, so each round
            // crosses the two forms. The complement flips every bit, which shows that old bits are
            // neither kept nor merged.
            ASSERT_TRUE(wideOpen ? WTSetA(context, &ansi) : WTSetW(context, &c));
            EXPECT_EQ(got(context, true), ~mode);
            EXPECT_EQ(got(context, false), ~mode);
            // Closed in each round, so that the twelve contexts don't pile up in the table.
            WTClose(context);
        }
    }
}

TEST(ContextFunctions, NamesOfEveryLengthStayWithinTheirFields) {
    HWND window = testWindow();
    struct Case {
        size_t length;
        // At most 39 characters survive, because the last of the LC_NAMELEN places is kept for the
        // terminator.
        size_t stored;
    } cases[] = {{0, 0}, {1, 1}, {38, 38}, {39, 39}, {40, 39}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Wide: a name that fills all 40 units has no terminator of its own.
        LOGCONTEXTW wide = sampleContext();
        std::wstring name;
        // Cycling through the alphabet makes the cut visible: a name of 40 ends in N, and its
        // stored 39 characters end in M.
        for (size_t i = 0; i < c.length; ++i) name += static_cast<wchar_t>(L'A' + i % 26);
        std::memset(wide.lcName, 0, sizeof wide.lcName);
        // Copies exactly the name's units. A string copy would add a terminator, which for length
        // 40 would land past the end of lcName.
        std::wmemcpy(wide.lcName, name.c_str(), name.size());
        HCTX context = WTOpenW(window, &wide, TRUE);
        ASSERT_NE(context, nullptr);
        LOGCONTEXTW got;
        // Filled with nonzero bytes, so that a terminator the call fails to write can't be there
        // by chance.
        std::memset(&got, 0x7F, sizeof got);
        ASSERT_TRUE(WTGetW(context, &got));
        EXPECT_EQ(std::wstring(got.lcName), name.substr(0, c.stored));

        LOGCONTEXTA ansiOut;
        std::memset(&ansiOut, 0x7F, sizeof ansiOut);
        ASSERT_TRUE(WTGetA(context, &ansiOut));
        EXPECT_EQ(std::string(ansiOut.lcName), std::string(name.begin(), name.end()).substr(0, c.stored));
        EXPECT_EQ(ansiOut.lcName[LC_NAMELEN - 1], 0);

        // ANSI in: 40 bytes with no zero among them.
        LOGCONTEXTA ansi{};
        std::memcpy(ansi.lcName, std::string(name.begin(), name.end()).c_str(), c.length);
        // The rest of the struct may stay zero, but a message base of 0 would make the open fail.
        ansi.lcMsgBase = WT_DEFBASE;
        HCTX fromAnsi = WTOpenA(window, &ansi, TRUE);
        ASSERT_NE(fromAnsi, nullptr);
        ASSERT_TRUE(WTGetW(fromAnsi, &got));
        EXPECT_EQ(std::wstring(got.lcName), name.substr(0, c.stored));
        WTClose(context);
        WTClose(fromAnsi);
    }
}

// Tests the conversion alone, without opening a context. A wide name that fits its own field can
// need more bytes than the ANSI field has: in UTF-8 the character U+4E2D takes three, so 39 of
// them want 117 bytes.
TEST(ContextFunctions, WideNamesThatNeedMoreBytesAreCutAtWholeCharacters) {
    struct Case {
        const wchar_t* what;
        std::wstring name;
    } cases[] = {
        {L"39 units outside Latin", std::wstring(39, L'\x4E2D')},
        {L"pairs, then one unit", pairs(L"", 19, L"b")},
        {L"one unit, then pairs", pairs(L"a", 19, L"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LOGCONTEXTW wide{};
        // Copies no more than 39 units, so the last one stays zero from the initialiser and the
        // wide name is terminated.
        std::wmemcpy(wide.lcName, c.name.c_str(), std::min<size_t>(c.name.size(), LC_NAMELEN - 1));
        LOGCONTEXTA ansi;
        std::memset(&ansi, 0x7F, sizeof ansi);
        toLOGCONTEXTA(wide, ansi);
        // Bounded, so a missing terminator gives 40 and fails the next check instead of reading
        // past the field.
        size_t length = strnlen(ansi.lcName, LC_NAMELEN);
        EXPECT_LT(length, static_cast<size_t>(LC_NAMELEN));
        // Everything after the name must be zero: neither the 0x7F fill nor bytes of a character
        // that was cut off may remain.
        for (size_t i = length; i < LC_NAMELEN; ++i) EXPECT_EQ(ansi.lcName[i], 0) << i;
    }
}

TEST(ContextFunctions, BadArgumentsFailWithoutSideEffects) {
    HWND window = testWindow();
    LOGCONTEXTW c = sampleContext();
    LOGCONTEXTA a{};
    EXPECT_EQ(WTOpenW(nullptr, &c, TRUE), nullptr);
    EXPECT_EQ(WTOpenW(window, nullptr, TRUE), nullptr);
    EXPECT_EQ(WTOpenA(nullptr, &a, TRUE), nullptr);
    EXPECT_EQ(WTOpenA(window, nullptr, TRUE), nullptr);
    // Still the starting value, so the arguments were checked before a handle was taken. Handles
    // are drawn by counting up, and a refused open must not use one up.
    EXPECT_EQ(ctxManager.region()->lastHandle, 1u) << "no handle drawn";

    HCTX open = WTOpenW(window, &c, TRUE);
    HCTX closed = WTOpenW(window, &c, TRUE);
    ASSERT_TRUE(WTClose(closed));
    // Three ways to be invalid: the null handle, a number that was never given out, and a handle
    // that was valid until its context was closed.
    for (HCTX bad : {hctx(0), hctx(12345), closed}) {
        SCOPED_TRACE(handleOf(bad));
        // A marker value: if any call in this round set an error of its own, the check at the end
        // would find something other than 77.
        SetLastError(77);
        LOGCONTEXTW w;
        std::memset(&w, 0x5A, sizeof w);
        LOGCONTEXTW untouched = w;
        LOGCONTEXTA an;
        std::memset(&an, 0x5A, sizeof an);
        EXPECT_FALSE(WTClose(bad));
        EXPECT_FALSE(WTEnable(bad, TRUE));
        EXPECT_FALSE(WTOverlap(bad, TRUE));
        EXPECT_FALSE(WTGetW(bad, &w));
        EXPECT_EQ(std::memcmp(&w, &untouched, sizeof w), 0);
        EXPECT_FALSE(WTGetA(bad, &an));
        EXPECT_EQ(an.lcName[0], 0x5A);
        EXPECT_FALSE(WTSetW(bad, &c));
        EXPECT_FALSE(WTSetA(bad, &a));
        EXPECT_EQ(GetLastError(), 77u) << "failures leave the last error alone";
    }
    // Here the handle is good and only the struct is missing.
    EXPECT_FALSE(WTGetW(open, nullptr));
    EXPECT_FALSE(WTGetA(open, nullptr));
    EXPECT_FALSE(WTSetW(open, nullptr));
    EXPECT_FALSE(WTSetA(open, nullptr));
    // The one remaining context is on top: closing the other moved it up, and none of the refused
    // calls changed the order.
    EXPECT_EQ(ctxManager.getOverlapOrder(handleOf(open)), 0);
}

// The library's own export table: every context and manager call by name and
// by its standard ordinal, and the calls this driver does not offer.
TEST(ContextFunctions, ExportsAndTheCallsNotOffered) {
    // Loaded by full path, so that a tablet driver's wintab32.dll installed on the machine isn't
    // picked up instead.
    WT::UniqueModule library(LoadLibraryW(WT::besideTestProgram(L"wintab32.dll").c_str()));
    const HMODULE dll = library.get();
    ASSERT_NE(dll, nullptr);
    ASSERT_NE(GetProcAddress(dll, "qx_wintab_Init"), nullptr) << "not our library";
    struct Export {
        const char* name;
        WORD ordinal;
    } exports[] = {
        {"WTOpenA", 21}, {"WTOpenW", 1021}, {"WTClose", 22}, {"WTEnable", 40}, {"WTOverlap", 41},
        {"WTConfig", 60}, {"WTGetA", 61}, {"WTGetW", 1061}, {"WTSetA", 62}, {"WTSetW", 1062},
        {"WTExtGet", 63}, {"WTExtSet", 64}, {"WTSave", 65}, {"WTRestore", 66},
        {"WTMgrOpen", 100}, {"WTMgrClose", 101}, {"WTMgrContextEnum", 120}, {"WTMgrContextOwner", 121},
        {"WTMgrDefContext", 122}, {"WTMgrDeviceConfig", 140}, {"WTMgrPacketHook", 160},
        {"WTMgrPacketHookDefProc", 161}, {"WTMgrExt", 180}, {"WTMgrCsrEnable", 181}, {"WTMgrCsrButtonMap", 182},
        {"WTMgrCsrPressureBtnMarks", 183}, {"WTMgrCsrPressureResponse", 184}, {"WTMgrCsrExt", 185},
        {"WTMgrCsrPressureBtnMarksEx", 201}, {"WTMgrConfigReplaceExA", 202}, {"WTMgrPacketHookExA", 203},
        {"WTMgrPacketUnhook", 204}, {"WTMgrPacketHookNext", 205}, {"WTMgrDefContextEx", 206},
        {"WTMgrConfigReplaceExW", 1202}, {"WTMgrPacketHookExW", 1023},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        FARPROC byName = GetProcAddress(dll, e.name);
        // Checked before the ordinal, because two failed lookups would both give null and compare
        // equal.
        EXPECT_NE(byName, nullptr);
        EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(e.ordinal)), byName);
    }
    // Calls with the same signature and the same refusal share one address, so trying WTExtSet
    // below covers WTExtGet, and WTConfig covers the exported WTSave.
    EXPECT_EQ(GetProcAddress(dll, "WTExtSet"), GetProcAddress(dll, "WTExtGet"));
    EXPECT_EQ(GetProcAddress(dll, "WTConfig"), GetProcAddress(dll, "WTSave"));

    using Ext = BOOL(WINAPI*)(HCTX, UINT, LPVOID);
    using Save = BOOL(WINAPI*)(HCTX, LPVOID);
    using Restore = HCTX(WINAPI*)(HWND, LPVOID, BOOL);
    auto ext = reinterpret_cast<Ext>(reinterpret_cast<void*>(GetProcAddress(dll, "WTExtSet")));
    auto config = reinterpret_cast<Save>(reinterpret_cast<void*>(GetProcAddress(dll, "WTConfig")));
    auto restore = reinterpret_cast<Restore>(reinterpret_cast<void*>(GetProcAddress(dll, "WTRestore")));
    ASSERT_TRUE(ext && config && restore);
    char buffer[16] = {};
    // Cleared before each call, so the error left by the one before can't satisfy the next check.
    SetLastError(0);
    EXPECT_FALSE(ext(hctx(2), 1, buffer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    SetLastError(0);
    // Null arguments get the same error, so the refusal doesn't depend on what is passed.
    EXPECT_FALSE(config(nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    SetLastError(0);
    EXPECT_EQ(restore(nullptr, buffer, TRUE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    SetLastError(0);
    // The same refusal, this time called directly and not through the looked-up address.
    EXPECT_FALSE(WTSave(hctx(2), buffer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

// A message base is the first of eight messages posted to the owner window:
// below WM_USER they would be the system's own (WM_CLOSE, WM_COMMAND), and
// past 0xFFF0 they would leave the message range. Such a base is refused and
// nothing is stored; the range's two ends are taken.
TEST(ContextFunctions, MessageBasesOutsideTheApplicationRangeAreRefused) {
    HWND window = testWindow();
    LOGCONTEXTW c = sampleContext();
    HCTX open = WTOpenW(window, &c, TRUE);
    ASSERT_NE(open, nullptr);
    // WM_CLOSE less the overlap offset is a base whose overlap message would be WM_CLOSE itself.
    // 0x03FF and 0xFFF1 lie one step outside the two ends, and the last two values don't fit in 16
    // bits.
    const struct {
        UINT msgBase;
        bool taken;
    } cases[] = {{0, false},      {WM_CLOSE - WT_CTXOVERLAP_OFFSET, false}, {WM_COMMAND, false}, {0x03FF, false},
                 {0x0400, true},  {0xFFF0, true},  {0xFFF1, false},  {0xFFFF, false},  {0x10000, false},
                 {0xFFFFFFFF, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.msgBase);
        // Copied anew in each round, because a base that is taken changes the stored context. The
        // copy includes the table's lock word, so the lock must be free again after a refused set.
        ContextRegion before;
        std::memcpy(&before, ctxManager.region(), sizeof before);
        LOGCONTEXTW w = sampleContext();
        w.lcMsgBase = k.msgBase;
        LOGCONTEXTA a{};
        toLOGCONTEXTA(w, a);
        const BOOL setW = WTSetW(open, &w), setA = WTSetA(open, &a);
        EXPECT_EQ(setW != 0, k.taken);
        EXPECT_EQ(setA != 0, k.taken);
        if (!k.taken) {
            EXPECT_EQ(std::memcmp(&before, ctxManager.region(), sizeof before), 0) << "nothing stored";
            EXPECT_EQ(WTOpenW(window, &w, TRUE), nullptr);
            EXPECT_EQ(WTOpenA(window, &a, TRUE), nullptr);
            EXPECT_EQ(std::memcmp(&before.table, &ctxManager.region()->table, sizeof before.table), 0);
            EXPECT_EQ(ctxManager.region()->lastHandle, before.lastHandle) << "no handle drawn";
        } else {
            LOGCONTEXTW got{};
            ASSERT_TRUE(WTGetW(open, &got));
            EXPECT_EQ(got.lcMsgBase, k.msgBase);
            HCTX second = WTOpenA(window, &a, TRUE);
            EXPECT_NE(second, nullptr);
            // Closed so that the next round again starts with only the first context in the table.
            EXPECT_TRUE(WTClose(second));
        }
    }
    EXPECT_TRUE(WTClose(open));
    DestroyWindow(window);
}

// A program run as administrator hears a driver that runs without elevation
// only through its windows' message filters: opening and changing a context
// let exactly its eight messages through to its own window, nothing else.
TEST(ContextFunctions, OpenAndSetLetTheContextsMessagesThroughToItsWindowOnly) {
    HWND window = testWindow();
    HWND second = testWindow(L"second window");
    WT::ContextOwner other;
    const WT::OpenedContext foreign = other.open("foreign");
    ASSERT_NE(foreign.handle, 0u);
    // The library makes its filter calls through this pointer. The guard below puts the system's
    // function back on every way out of the test.
    const WT::MessageFilterCall systemFilter = WT::changeMessageFilter;
    WT::changeMessageFilter = recordFilterCall;
    const auto restoreFilter = WT::scopeExit([systemFilter] { WT::changeMessageFilter = systemFilter; });
    auto wide = [](UINT msgBase) {
        LOGCONTEXTW c = sampleContext();
        c.lcMsgBase = msgBase;
        return c;
    };
    // Shared by the cases: the first one opens it, the WTSet cases change it and the last one
    // closes it. They must therefore run in the order listed.
    HCTX own = nullptr;
    struct Case {
        const char* what;
        // Captures by reference, so `own` is read when the case runs and not when the table is
        // built, when it is still null.
        std::function<void()> call;
        std::vector<FilterCall> expected;
    } cases[] = {
        {"WTOpenW", [&] { LOGCONTEXTW c = wide(WT_DEFBASE); own = WTOpenW(window, &c, TRUE); },
         contextMessages(window, WT_DEFBASE)},
        {"WTOpenA with a base of its own",
         [&] {
             LOGCONTEXTA a{};
             lstrcpyA(a.lcName, "ansi");
             a.lcMsgBase = 0x5000;
             // Closing right away also shows that WTClose makes no filter calls, since just the
             // eight of the open are expected. In the refused cases further down WTClose gets a
             // null handle and simply fails.
             WTClose(WTOpenA(second, &a, TRUE));
         },
         contextMessages(second, 0x5000)},
        {"WTSetW moves the base", [&] { LOGCONTEXTW c = wide(0x6000); WTSetW(own, &c); },
         contextMessages(window, 0x6000)},
        {"WTSetA",
         [&] {
             LOGCONTEXTA a{};
             a.lcMsgBase = 0x6100;
             WTSetA(own, &a);
         },
         contextMessages(window, 0x6100)},
        {"open without a window", [&] { LOGCONTEXTW c = wide(WT_DEFBASE); WTOpenW(nullptr, &c, TRUE); }, {}},
        {"another process's window", [&] { LOGCONTEXTW c = wide(WT_DEFBASE); WTClose(WTOpenW(foreign.window, &c, TRUE)); }, {}},
        {"set on another process's context", [&] { LOGCONTEXTW c = wide(0x6200); WTSetW(hctx(foreign.handle), &c); }, {}},
        {"a base among the system's messages", [&] { LOGCONTEXTW c = wide(WM_USER - 8); WTClose(WTOpenW(window, &c, TRUE)); }, {}},
        {"a base whose numbers run past the last", [&] { LOGCONTEXTW c = wide(0xFFF9); WTClose(WTOpenW(window, &c, TRUE)); }, {}},
        {"set on a closed context", [&] { WTClose(own); LOGCONTEXTW c = wide(0x6300); WTSetW(own, &c); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        filterCalls.clear();
        c.call();
        // An empty list means that no filter was touched at all. WM_USER - 8 puts all eight
        // messages just below the application range, and 0xFFF9 + 7 = 0x10000 runs one past the
        // last message number.
        EXPECT_EQ(filterCalls, c.expected);
    }
}
