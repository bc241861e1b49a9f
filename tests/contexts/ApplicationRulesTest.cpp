// The adjustments for particular programs, decided when a context opens.
#include "ContextOwners.h"
#include "contexts/ApplicationRules.h"
#include "contexts/CtxManager.h"
#include "support/ChildProcess.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace WT;

namespace {

// Checks how the realCursor and saiVersion11 values of a context record are chosen when it opens.
// The title rule is tested in this process by opening contexts on windows with different titles,
// and the sysinfo text and path helpers are called directly. The complete SAI rule needs a process
// whose executable has a given name, so that test runs copies of a helper program and asks them to
// open contexts.
HWND windowOf(const std::wstring& className, const std::wstring& title) {
    return testWindow(title.c_str(), className.c_str());
}

} // namespace

// Matching is case-sensitive, as the lower-case "gimp 2.10" row shows. In the two long titles, 122
// + 5 = 127 units keep "Krita" whole, while 123 + 5 = 128 lose its last letter.
TEST(ContextRules, WindowTitleDecidesTheRealCursor) {
    struct Case {
        const wchar_t* className;
        std::wstring title;
        uint32_t realCursor;
    } cases[] = {
        {L"gdkWindowToplevel", L"GNU Image Manipulation Program - GIMP 2.10", 0},
        {L"gdkWindowToplevel", L"gimp 2.10", 1},
        {L"Qt5QWindowIcon", L"Krita - untitled", 0},
        {L"Qt5QWindowIcon", L"MyPaint", 0},
        {L"FireAlpacaMain", L"FireAlpaca 2.0", 0},
        {L"Photoshop", L"Adobe Photoshop", 1},
        {L"GIMP", L"untitled", 1}, // the class does not count
        {L"Plain", L"", 1},
        {L"Plain", std::wstring(122, L'x') + L"Krita", 0},
        {L"Plain", std::wstring(123, L'x') + L"Krita", 1}, // past the 127 units read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        HWND window = windowOf(c.className, c.title);
        ASSERT_NE(window, nullptr);
        LOGCONTEXTW context{};
        context.lcMsgBase = WT_DEFBASE;
        uint32_t handle = 0;
        ContextRecord* record = ctxManager.newContext(window, &context, &handle);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->realCursor, c.realCursor);
        EXPECT_EQ(record->saiVersion11, 0u);
        EXPECT_EQ(record->handle, handle);
        EXPECT_EQ(ctxManager.closeContext(handle), 1);
        DestroyWindow(window);
    }
}

// Both "Sai Version" and "1.1" have to stand on one line, in either order and in this exact case.
// The fourth text holds both, but on separate lines, so it does not count.
TEST(ContextRules, SysinfoLinesThatNameVersion11) {
    struct Case {
        const wchar_t* text;
        bool holds;
    } cases[] = {
        {L"Sai Version: 1.1.0\r\n", true},
        {L"Build 7\nSai Version 1.1.0", true},
        {L"1.1 is the Sai Version\n", true},
        {L"Sai Version: 2.0\n1.1\n", false},
        {L"sai version 1.1\n", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sysinfoNamesVersion11(c.text), c.holds);
    }
    EXPECT_EQ(saiSysinfoPath(L"C:\\Apps\\SAI\\sai.exe"), L"C:\\Apps\\SAI\\sysinfo.txt");
    // The file name is compared with its case, so "SAI.EXE" yields an empty path just as another
    // program does.
    EXPECT_EQ(saiSysinfoPath(L"C:\\Apps\\SAI\\SAI.EXE"), L"");
    EXPECT_EQ(saiSysinfoPath(L"C:\\Apps\\paint.exe"), L"");
}

// SAI recognised by its executable: a copy of the helper named "sai.exe"
// with a "sysinfo.txt" beside it.
TEST(ContextRules, SaiVersionComesFromTheSysinfoBesideTheExecutable) {
    std::wstring folder = besideTestProgram(L"sai-rule");
    CreateDirectoryW(folder.c_str(), nullptr);
    // Both copies share one folder and one sysinfo.txt, so the last case differs from the first in
    // the program's name alone.
    for (const wchar_t* name : {L"\\sai.exe", L"\\wthelper.exe"})
        ASSERT_TRUE(CopyFileW(besideTestProgram(L"wthelper.exe").c_str(), (folder + name).c_str(), FALSE));
    std::wstring sysinfo = folder + L"\\sysinfo.txt";

    struct Case {
        const char* what;
        const wchar_t* program;
        std::string content; // nothing written when "missing"
        // The byte cases turn on a limit of 200: 184 + 1 + 15 ends exactly there, whereas 190 + 1
        // leaves room for only the 9 bytes "Sai Versi". The explicit length 18 keeps the zero byte
        // inside the string, which would otherwise end at "x".
        unsigned saiVersion11;
    } cases[] = {
        {"version 1.1.0", L"sai-rule\\sai.exe", "Sai Version: 1.1.0\r\nBuild: 1\r\n", 1},
        {"version 2.0 and a lone 1.1", L"sai-rule\\sai.exe", "Sai Version: 2.0\r\n1.1\r\n", 0},
        {"missing", L"sai-rule\\sai.exe", "missing", 0},
        {"line ends at byte 200", L"sai-rule\\sai.exe", std::string(184, '#') + "\nSai Version 1.1", 1},
        {"line after byte 200", L"sai-rule\\sai.exe", std::string(190, '#') + "\nSai Version 1.1", 0},
        {"behind a zero byte", L"sai-rule\\sai.exe", std::string("x\0\nSai Version 1.1", 18), 0},
        {"not sai.exe", L"sai-rule\\wthelper.exe", "Sai Version: 1.1.0\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the previous case's file first is what makes the "missing" case really run
        // without one.
        DeleteFileW(sysinfo.c_str());
        if (c.content != "missing") {
            // Text mode would turn each "\n" into two bytes and shift the lines measured against
            // byte 200.
            std::ofstream file(sysinfo.c_str(), std::ios::binary);
            file << c.content;
        }
        // The owner is started after the file is in place, because the version is decided when its
        // context opens.
        ContextOwner owner(c.program);
        OpenedContext opened = owner.open("Paint Tool SAI");
        ASSERT_NE(opened.handle, 0u);
        EXPECT_EQ(opened.saiVersion11, c.saiVersion11);
        EXPECT_EQ(opened.realCursor, 1u);
        ASSERT_EQ(owner.command("close " + std::to_string(opened.handle)), 1);
    }
}
