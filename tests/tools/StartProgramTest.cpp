#include "common/StartProgram.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

using namespace WT;

namespace {

// A file in the temporary folder holding `bytes`, removed with the object.
struct TempFile {
    std::wstring path;
    explicit TempFile(const wchar_t* name, const char* bytes) {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        path = std::wstring(folder) + name;
        if (FILE* file = _wfopen(path.c_str(), L"wb")) {
            std::fputs(bytes, file);
            std::fclose(file);
        }
    }
    ~TempFile() { DeleteFileW(path.c_str()); }
};

} // namespace

// A program starts; a file that is missing or no program fails at once as
// the file's fault, never as the machine's, and is not started again.
TEST(StartProgram, AProgramStartsAndABadFileIsTheFilesFault) {
    TempFile notAProgram(L"wt-not-a-program.exe", "this is text, not a program\r\n");
    struct Case {
        const char* what;
        std::wstring path;
        bool starts;
    } cases[] = {
        {"a program", besideTestProgram(L"wtexports.exe"), true},
        {"no such file", besideTestProgram(L"wt-no-such-program.exe"), false},
        {"a folder", besideTestProgram(L""), false},
        {"text named .exe", notAProgram.path, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        UniqueProcessInformation info;
        const ULONGLONG start = GetTickCount64();
        const bool started = startProgram(c.path, L"\"" + c.path + L"\"", startup, info);
        const DWORD error = GetLastError();
        ASSERT_EQ(started, c.starts) << "error " << error;
        if (started) {
            EXPECT_EQ(WaitForSingleObject(info.process(), 10000), WAIT_OBJECT_0);
            continue;
        }
        EXPECT_FALSE(info);
        EXPECT_TRUE(faultOfTheFile(c.path, error)) << "error " << error;
        // Started again, it would have waited before the second try.
        EXPECT_LT(GetTickCount64() - start, 250u);
    }
}
