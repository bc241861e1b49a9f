// Names at and past the limits of the buffers that hold them: window titles
// of thousands of characters for the title rule, and executables whose path
// or file name is near the path limit for the SAI rule and the plain Log.
#include "ContextOwners.h"
#include "contexts/ApplicationRules.h"
#include "contexts/CtxManager.h"
#include "common/DriverFolder.h"
#include "common/StartProgram.h"
#include "support/Helper.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace WT;

namespace {

HWND titledWindow(const std::wstring& title) {
    // Set after creation: Wine gives a window created with a title of a
    // megabyte no title at all.
    HWND window = testWindow(L"", L"WTHostileTitle");
    SetWindowTextW(window, title.c_str());
    return window;
}

// A path the file functions take at any length.
std::wstring longForm(const std::wstring& path) { return L"\\\\?\\" + path; }

// A copy of the helper at a path relative to a base folder (by default the
// test program's), with every folder on the way; removed again with the
// folders it made.
class HelperCopy {
public:
    explicit HelperCopy(const std::wstring& relative, const std::wstring& base = besideTestProgram(L""))
        : relative_(relative), base_(base) {
        for (size_t at = relative.find(L'\\'); at != std::wstring::npos; at = relative.find(L'\\', at + 1)) {
            folders_.push_back(base_ + relative.substr(0, at));
            CreateDirectoryW(longForm(folders_.back()).c_str(), nullptr);
        }
        copied_ = CopyFileW(longForm(besideTestProgram(L"wthelper.exe")).c_str(), longForm(path()).c_str(), FALSE);
    }
    ~HelperCopy() {
        for (const auto& file : extraFiles_) DeleteFileW(longForm(file).c_str());
        DeleteFileW(longForm(path()).c_str());
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryW(longForm(*it).c_str());
    }
    HelperCopy(const HelperCopy&) = delete;
    HelperCopy& operator=(const HelperCopy&) = delete;

    bool copied() const { return copied_; }
    const std::wstring& relative() const { return relative_; }
    std::wstring path() const { return base_ + relative_; }
    std::wstring folder() const { return path().substr(0, path().find_last_of(L'\\') + 1); }
    void writeBeside(const std::wstring& name, const std::string& content) {
        extraFiles_.push_back(folder() + name);
        UniqueFileHandle file(CreateFileW(longForm(extraFiles_.back()).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (file) WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    }

private:
    std::wstring relative_;
    std::wstring base_;
    std::vector<std::wstring> folders_;
    std::vector<std::wstring> extraFiles_;
    bool copied_ = false;
};

// A path relative to the test program's folder, starting with `top` and
// ending in `file`, whose full path is `length` characters: folders of 100
// characters, then one that takes up the rest.
std::wstring pathOfLength(size_t length, const std::wstring& top, const std::wstring& file) {
    std::wstring relative = top + L"\\";
    size_t used = besideTestProgram(L"").size() + relative.size() + file.size();
    size_t need = length > used + 2 ? length - used : 2; // folder characters with their backslashes
    for (wchar_t letter = L'a'; need > 202; ++letter, need -= 101) relative += std::wstring(100, letter) + L"\\";
    return relative + std::wstring(need - 1, L'z') + L"\\" + file;
}

// Runs a program at a full path and returns its output, up to its end.
std::string runAt(const std::wstring& path, const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle output, childOutput;
    if (!CreatePipe(output.put(), childOutput.put(), &inherit, 0)) return {};
    SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = childOutput.get();
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    UniqueProcessInformation child;
    if (!startProgram(path, commandLine, startup, child)) return {};
    childOutput.reset();
    std::string text;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(output.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    WaitForSingleObject(child.process(), 10000);
    return text;
}

} // namespace

// Only the first 127 units of a title count, however long it is.
TEST(HostileNames, TitlesOfThousandsOfCharactersCountByTheirStart) {
    struct Case {
        const char* what;
        std::wstring title;
        uint32_t realCursor;
    } cases[] = {
        {"5000 characters", std::wstring(5000, L'x'), 1},
        {"a program's name first", L"Krita - " + std::wstring(5000, L'x'), 0},
        {"a program's name far behind", std::wstring(4000, L'x') + L"GIMP", 1},
        {"a megabyte of names", [] {
             std::wstring t;
             while (t.size() < (1u << 20)) t += L"MyPaint ";
             return t;
         }(), 0},
        {"units beyond the first plane", std::wstring(3000, static_cast<wchar_t>(0xD83D)) + L"FireAlpaca", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(titleWantsRealCursor(c.title), c.realCursor == 1);
        HWND window = titledWindow(c.title);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(GetWindowTextLengthW(window), static_cast<int>(c.title.size()));
        EXPECT_EQ(realCursorRule(window), c.realCursor);
        LOGCONTEXTW context{};
        context.lcMsgBase = WT_DEFBASE;
        uint32_t handle = 0;
        ContextRecord* record = ctxManager.newContext(window, &context, &handle);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->realCursor, c.realCursor);
        EXPECT_EQ(ctxManager.closeContext(handle), 1);
        DestroyWindow(window);
    }
}

// SAI in a folder so deep that its path just fits (or no longer fits) the
// executable-path buffer: a path that fits is recognised with its
// "sysinfo.txt"; a cut one is not SAI, and nothing fails.
TEST(HostileNames, SaiNearThePathLimitIsRecognisedWhileItsPathFits) {
    struct Case {
        const char* what;
        size_t length;
        unsigned saiVersion11;
    } cases[] = {
        {"well inside", 200, 1},
        {"one short of the limit", MAX_PATH - 2, 1},
        {"the longest that fits", MAX_PATH - 1, 1},
        {"past the limit", MAX_PATH + 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HelperCopy sai(pathOfLength(c.length, L"sai-deep", L"sai.exe"));
        ASSERT_TRUE(sai.copied());
        ASSERT_EQ(sai.path().size(), c.length);
        sai.writeBeside(L"sysinfo.txt", "Sai Version: 1.1.0\r\n");
        ContextOwner owner(sai.relative());
        if (!owner.process().started()) {
            // The system itself refuses to start a program at that path.
            EXPECT_GE(c.length, static_cast<size_t>(MAX_PATH)) << "could not start " << c.length;
            continue;
        }
        OpenedContext opened = owner.open("Paint Tool SAI");
        ASSERT_NE(opened.handle, 0u);
        EXPECT_EQ(opened.saiVersion11, c.saiVersion11);
        EXPECT_EQ(opened.realCursor, 1u);
        ASSERT_EQ(owner.command("close " + std::to_string(opened.handle)), 1);
    }
}

// The plain Log of an executable whose file name is near the limit: the
// file's name is cut before its "_Log.txt" to fit a path buffer, the file
// is made and holds the line.
TEST(HostileNames, APlainLogOfALongExecutableNameIsCutBeforeItsSuffix) {
    const std::wstring prefix = L"C:\\Vorna Tablet\\vorna_", suffix = L"_Log.txt";
    const size_t fits = MAX_PATH - 1 - prefix.size() - suffix.size(); // longest name kept whole
    struct Case {
        const char* what;
        size_t nameLength; // of the executable, ".exe" included
    } cases[] = {
        {"kept whole", fits},
        {"one character too long", fits + 1},
        {"a path of the longest that fits", MAX_PATH - 1 - std::wstring(L"C:\\wt-long-log\\").size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring exe = std::wstring(c.nameLength - 4, L'n') + L".exe";
        std::wstring expected = prefix + exe + suffix;
        if (expected.size() > MAX_PATH - 1) expected = expected.substr(0, MAX_PATH - 1 - suffix.size()) + suffix;
        DriverFolderFiles files({expected.substr(std::wstring(L"C:\\Vorna Tablet\\").size())});
        HelperCopy copy(L"wt-long-log\\" + exe, L"C:\\");
        ASSERT_TRUE(copy.copied());
        ASSERT_LE(copy.path().size(), static_cast<size_t>(MAX_PATH - 1));
        std::string output = runAt(copy.path(), L"plain-log \"100% of a long name %s %d\"");
        EXPECT_EQ(output, "log 1 " + std::string(expected.begin(), expected.end()) + "\r\n");
        std::string text = readFile(expected);
        EXPECT_NE(text.find(":  100% of a long name %s %d\r\n"), std::string::npos) << text;
    }
}
