// A host program's own crash reporter keeps working with the library loaded:
// the library frees the locks the crashing process holds, then hands the
// crash on to the reporter, or to the system's handling when there is none.
#include "contexts/CtxManager.h"
#include "frame/UniqueHandle.h"
#include "frame/UniqueStdioFile.h"
#include "shared/LoopArray.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

using namespace WT;

namespace {

const wchar_t* const crashDebuggerKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";

// The system's crash handling starts the debugger named in the registry: for
// these tests a stand-in that leaves a note with the crashed process's id.
class CrashHandler : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, crashDebuggerKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key_.put()),
                  ERROR_SUCCESS);
        wchar_t value[1024] = {};
        DWORD size = sizeof value - sizeof(wchar_t);
        hadDebugger_ = RegQueryValueExW(key_.get(), L"Debugger", nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                                        &size) == ERROR_SUCCESS;
        savedDebugger_ = value;
        const std::wstring standIn = L"\"" + besideTestProgram(L"crashhost.exe") + L"\" debugger %ld %ld";
        setDebugger(standIn);
        DeleteFileW(note().c_str());
    }

    void TearDown() override {
        if (hadDebugger_)
            setDebugger(savedDebugger_);
        else
            RegDeleteValueW(key_.get(), L"Debugger");
        key_.reset();
        DeleteFileW(note().c_str());
    }

    static std::wstring note() { return besideTestProgram(L"crash-debugger.txt"); }

    // The process id the stand-in debugger noted, 0 when it did not run.
    static unsigned long debuggedProcess() {
        UniqueStdioFile f(_wfopen(note().c_str(), L"r"));
        if (!f) return 0;
        unsigned long id = 0;
        if (std::fscanf(f.get(), "%lu", &id) != 1) id = 0;
        return id;
    }

private:
    void setDebugger(const std::wstring& command) {
        RegSetValueExW(key_.get(), L"Debugger", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }

    UniqueRegKey key_;
    bool hadDebugger_ = false;
    std::wstring savedDebugger_;
};

} // namespace

TEST_F(CrashHandler, HostsReporterRunsAfterTheLocksAreFreed) {
    struct Case {
        const wchar_t* reporter;
        const wchar_t* where;
        bool reported;
        bool systemHandling; // the system's handling ran (its debugger started)
    } cases[] = {
        {L"executes", L"table", true, false},
        {L"executes", L"ring", true, false},
        {L"executes", L"outside", true, false},
        {L"continues", L"ring", true, true},
        {L"none", L"table", false, true},
        {L"none", L"ring", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<char>(c.reporter[0]) << static_cast<char>(c.reporter[1]) << " "
                                        << static_cast<char>(c.where[0]) << static_cast<char>(c.where[1]));
        DeleteFileW(note().c_str());
        ChildProcess host(L"crashhost.exe", {c.reporter, c.where});
        ASSERT_TRUE(host.started());
        std::string crashing = host.waitFor("crashing");
        ASSERT_FALSE(crashing.empty());
        const std::string report = host.waitFor("reporter", c.reported ? 10000 : 1000);
        if (c.reported)
            EXPECT_EQ(report, "reporter table=0 ring=0 code=c0000005");
        else
            EXPECT_EQ(report, "");
        EXPECT_EQ(host.wait(20000), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
        EXPECT_EQ(debuggedProcess(), c.systemHandling ? host.id() : 0ul);
        // Neither lock is left to the ended process.
        ASSERT_EQ(*ctxManager.tableLock(), 0u);
        ASSERT_EQ(*loopArray.ringLock(), 0u);
        LockGuard table(ctxManager.tableLock());
        LockGuard ring(loopArray.ringLock());
    }
}
