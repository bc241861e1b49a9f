// The manager calls: last error 120 and one plain Log line each.
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "diag/Log.h"
#include "frame/Paths.h"
#include "support/Helper.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns a plain number into a handle or pointer. The tests need only a recognisable value to find
// again in the log line; nothing exists behind it, so code that followed such a pointer would
// fault.
template <class T>
T fake(uintptr_t value) { return reinterpret_cast<T>(value); }

// One row of the table. Each result is cast to LRESULT, so handles, BOOLs and integers can all be
// compared with 0 in one loop.
struct Call {
    std::function<LRESULT()> call;
    const char* line; // as written behind the time and thread prefix
};

// The lambdas capture by copy, arrays included, so they stay valid after this function's locals
// are gone. Those passing a name are mutable because the parameters take non-const text. The "%s"
// and "%d" inside the names must come out unchanged, which fails if a name is ever used as a
// format. Values such as -2 and 4000000000 pin down which arguments print as signed and which as
// unsigned.
std::vector<Call> loggingCalls() {
    HMGR m = fake<HMGR>(0x1234ABCD);
    char moduleA[] = "cfg%s.dll", procA[] = "Config";
    wchar_t moduleW[] = L"100%d\x00e9.dll";
    return {
        {[=] { return (LRESULT)WTMgrOpen(fake<HWND>(0x10), 0x7FF0); }, "WTMgrOpen(00000010, 32752): stub"},
        {[=] { return (LRESULT)WTMgrClose(m); }, "WTMgrClose(1234ABCD): stub"},
        {[=] { return (LRESULT)WTMgrContextEnum(m, fake<FARPROC>(0x20), -5); }, "WTMgrContextEnum(1234ABCD, 00000020, -5): stub"},
        {[=] { return (LRESULT)WTMgrContextOwner(m, fake<HCTX>(3)); }, "WTMgrContextOwner(1234ABCD, 00000003): stub"},
        {[=] { return (LRESULT)WTMgrDefContext(m, TRUE); }, "WTMgrDefContext(1234ABCD, 1): stub"},
        {[=] { return (LRESULT)WTMgrDefContextEx(m, 2, FALSE); }, "WTMgrDefContextEx(1234ABCD, 2, 0): stub"},
        {[=] { return (LRESULT)WTMgrDeviceConfig(m, 0, fake<HWND>(0x30)); }, "WTMgrDeviceConfig(1234ABCD, 0, 00000030): stub"},
        {[=]() mutable { return (LRESULT)WTMgrConfigReplaceExA(m, TRUE, moduleA, procA); }, "WTMgrConfigReplaceExA(1234ABCD, 1, cfg%s.dll, Config): stub"},
        {[=]() mutable { return (LRESULT)WTMgrConfigReplaceExW(m, FALSE, moduleW, procA); }, "WTMgrConfigReplaceExW(1234ABCD, 0, 100%d\xe9.dll, Config): stub"},
        {[=]() mutable { return (LRESULT)WTMgrPacketHookExA(m, -1, moduleA, nullptr); }, "WTMgrPacketHookExA(1234ABCD, -1, cfg%s.dll, (null)): stub"},
        {[=]() mutable { return (LRESULT)WTMgrPacketHookExW(m, 4, nullptr, procA); }, "WTMgrPacketHookExW(1234ABCD, 4, (null), Config): stub"},
        {[=] { return (LRESULT)WTMgrPacketUnhook(fake<HANDLE>(0x40)); }, "WTMgrPacketUnhook(00000040): stub"},
        {[=] { return WTMgrPacketHookNext(fake<HANDLE>(0x40), -2, 4000000000u, 7); }, "WTMgrPacketHookNext(00000040, -2, 4000000000, 7): stub"},
        {[=] { return (LRESULT)WTMgrExt(m, 9, fake<LPVOID>(0x50)); }, "WTMgrExt(1234ABCD, 9, 00000050): stub"},
        {[=] { return (LRESULT)WTMgrCsrEnable(m, 1, TRUE); }, "WTMgrCsrEnable(1234ABCD, 1, 1): stub"},
        {[=] { return (LRESULT)WTMgrCsrButtonMap(m, 1, fake<LPBYTE>(0x60), nullptr); }, "WTMgrCsrButtonMap(1234ABCD, 1, 00000060, 00000000): stub"},
        {[=] { return (LRESULT)WTMgrCsrPressureBtnMarks(m, 1, 0xFFFFFFFFu, 2); }, "WTMgrCsrPressureBtnMarks(1234ABCD, 1, 4294967295, 2): stub"},
        {[=] { return (LRESULT)WTMgrCsrPressureBtnMarksEx(m, 1, fake<UINT*>(0x70), fake<UINT*>(0x80)); }, "WTMgrCsrPressureBtnMarksEx(1234ABCD, 1, 00000070, 00000080): stub"},
        {[=] { return (LRESULT)WTMgrCsrPressureResponse(m, 2, nullptr, fake<UINT*>(0x90)); }, "WTMgrCsrPressureResponse(1234ABCD, 2, 00000000, 00000090): stub"},
        {[=] { return (LRESULT)WTMgrCsrExt(m, 3, 4, fake<LPVOID>(0xA0)); }, "WTMgrCsrExt(1234ABCD, 3, 4, 000000A0): stub"},
    };
}

// Pointers are written with %p: the table gives them in a 32-bit process's
// 8 hex digits; a 64-bit process writes 16.
std::string inThisWidth(const std::string& line) {
    if (sizeof(void*) == 4) return line;
    // Upper case only, the form the table's pointers have.
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    std::string out;
    // Splits the line into runs of letters and digits and copies everything between them
    // unchanged. The index moves on inside the body, by one character or by a whole run.
    for (size_t i = 0; i < line.size();) {
        size_t j = i;
        while (j < line.size() && std::isalnum(static_cast<unsigned char>(line[j]))) ++j;
        if (j == i) {
            out += line[i++];
            continue;
        }
        std::string word = line.substr(i, j - i);
        // Exactly eight hex digits count as a pointer: 1234ABCD becomes 000000001234ABCD, while
        // 32752 and the ten-digit 4000000000 stay as they are. A decimal argument or a name of
        // that shape would be widened too, so the table must not contain one.
        bool pointer = word.size() == 8;
        for (char c : word) pointer = pointer && isHex(c);
        out += pointer ? "00000000" + word : word;
        i = j;
    }
    return out;
}

// Keeps the low byte of each character, which is enough for the failure messages it is used in,
// but not for opening a file.
std::string windowsPath(const std::wstring& path) {
    std::string narrow;
    for (wchar_t c : path) narrow += static_cast<char>(c);
    return narrow;
}

// Returns the text behind the prefix, in file order. A file that cannot be opened gives an empty
// list, so callers check the count before they index.
std::vector<std::string> logLines(const std::wstring& path) {
    std::ifstream file(path.c_str());
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        // "\ttime:%08x, thread:%08x:  " comes first.
        size_t text = line.find(":  ");
        // The first ":  " ends the prefix, and adding 3 steps over the colon and both spaces.
        // Lines without the prefix are dropped and do not count.
        if (line.rfind("\ttime:", 0) == 0 && text != std::string::npos) lines.push_back(line.substr(text + 3));
    }
    return lines;
}

} // namespace

TEST(ManagerFunctions, EachCallSetsError120AndWritesItsLine) {
    std::wstring path = Log::fileName();
    // Lines left from an earlier run would spoil the count below. The result is ignored, since the
    // file need not exist.
    DeleteFileW(path.c_str());
    plainLog.switchOn();
    std::vector<Call> calls = loggingCalls();
    for (const auto& c : calls) {
        SCOPED_TRACE(c.line);
        // Cleared before each call, so the 120 left by the previous one cannot pass for this
        // one's.
        SetLastError(0);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    }
    std::vector<std::string> lines = logLines(path);
    // Must stop the test on a mismatch, because the loop below indexes both lists together.
    ASSERT_EQ(lines.size(), calls.size()) << windowsPath(path);
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(lines[i], inThisWidth(calls[i].line));
}

// The A forms' names go into the file as the bytes the program passed, in
// whatever code page they are written: none becomes "?" because the run
// time's locale has no such character. café in a Western code page, then
// あ and 表 in a Japanese one (表 has a backslash as its second byte), then
// every byte from 0x80 up.
TEST(ManagerFunctions, AnsiNamesAreWrittenAsTheirOwnBytes) {
    std::wstring path = Log::fileName();
    DeleteFileW(path.c_str());
    plainLog.switchOn();
    std::string module = "caf\xe9.dll", procedure = "\x82\xa0\x95\\";
    // The counter is an int because an unsigned char would wrap from 0xFF to 0 and never end the
    // loop.
    for (int byte = 0x80; byte <= 0xFF; ++byte) procedure += static_cast<char>(byte);
    const HMGR m = fake<HMGR>(0x1234ABCD);
    WTMgrConfigReplaceExA(m, TRUE, module.data(), procedure.data());
    // The two names change places, so each parameter is tried with both byte strings.
    WTMgrPacketHookExA(m, 3, procedure.data(), module.data());
    std::vector<std::string> lines = logLines(path);
    ASSERT_EQ(lines.size(), 2u) << windowsPath(path);
    // Only the part with the handle is widened; the names are appended untouched, so they are
    // compared byte for byte.
    EXPECT_EQ(lines[0], inThisWidth("WTMgrConfigReplaceExA(1234ABCD, 1, ") + module + ", " + procedure + "): stub");
    EXPECT_EQ(lines[1], inThisWidth("WTMgrPacketHookExA(1234ABCD, 3, ") + procedure + ", " + module + "): stub");
}

TEST(ManagerFunctions, WithTheLogOffTheErrorIsStillSetAndNothingIsWritten) {
    std::wstring path = Log::fileName();
    DeleteFileW(path.c_str());
    // Holds only while nothing in this process has switched the log on; otherwise the checks below
    // would mean nothing.
    ASSERT_FALSE(plainLog.isOn());
    for (const auto& c : loggingCalls()) {
        SCOPED_TRACE(c.line);
        SetLastError(0);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    }
    // The file must not exist at all: even an empty one would fail here.
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ManagerFunctions, HookProceduresOnlyReturnTheirConstant) {
    // 55 is neither 0 nor 120, so finding it afterwards shows that none of these calls touched the
    // last error. That check has to come before WTMgrOpen, which sets it.
    SetLastError(55);
    EXPECT_EQ(WTMgrPacketHook(nullptr, TRUE, 1, nullptr), 0);
    EXPECT_EQ(WTMgrPacketHookDefProc(-1, 2, 3, nullptr), 1);
    EXPECT_EQ(WTMgrPacketHookDefProc(0, 0, 0, reinterpret_cast<LPVOID>(0x99)), 1);
    EXPECT_EQ(GetLastError(), 55u);
    // A null manager handle from WTMgrOpen still closes with a line and 0.
    HMGR manager = WTMgrOpen(nullptr, 0);
    EXPECT_EQ(manager, nullptr);
    EXPECT_FALSE(WTMgrClose(manager));
}

// The driver's debug-output byte switches the Log on in processes that load
// the library afterwards.
TEST(ManagerFunctions, DebugOutputByteSwitchesTheLogOfLaterProcesses) {
    std::wstring path = settingsFolderPath(L"vorna_wthelper.exe_Log.txt");
    DeleteFileW(path.c_str());
    // Set before the helper starts, because the byte counts for processes that load the library
    // later.
    ctxManager.tabletInfo()->debugOutput = 1;
    auto child = WT::startHelper({L"manager-open"});
    EXPECT_EQ(child->waitFor("manager"), "manager 0 120 1");
    // The log is read only after the helper has exited, when it can write nothing more.
    EXPECT_EQ(child->wait(), 0u);
    std::vector<std::string> lines = logLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], inThisWidth("WTMgrOpen(00001234, 32752): stub"));
}
