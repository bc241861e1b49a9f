/*
 * Checks that the owners of Windows handles, map views, modules, registry keys, stdio files and
 * process information close what they hold, and keep the caller's last error. Each kind supplies a
 * way to make a resource, to fail at making one, and to see from outside the owner whether it is
 * still open. Two typed tests run over all these kinds, and separate tests cover closing a stdio
 * file with a result and the pair of handles of a process. The raw value is noted before the owner
 * gives it up, because the outside check needs it afterwards.
 */
#include "frame/UniqueHandle.h"
#include "frame/UniqueStdioFile.h"
#include "support/ChildProcess.h"
#include "support/ProcessUsage.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <share.h>
#include <cstdio>
#include <string>

using namespace WT;

namespace {

// Set just before a cleanup; any other value read afterwards means that the cleanup leaked an
// error of its own.
constexpr DWORD callersError = 0xC0FFEE;

// Windows may give a closed handle's value to a new object, so the answer holds only while nothing
// else has been opened since the close.
bool handleIsOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

// The folder itself is missing, so opening fails even in modes that would create a file.
std::wstring missingFolderFile() { return besideTestProgram(L"no such folder\\file.txt"); }

// A file of the test's own; while someone holds it without sharing, nobody
// else can open it.
class ScratchFile {
public:
    // The process id in the name keeps two test runs at the same time off each other's file.
    ScratchFile() : path_(besideTestProgram(L"unique-handle-" + std::to_wstring(GetCurrentProcessId()) + L".tmp")) {}
    // The owner under test must be gone by now, as an open handle without delete sharing blocks
    // the deletion. That holds because owners are locals of the test, while the kind with this
    // file outlives them or is declared first.
    ~ScratchFile() { DeleteFileW(path_.c_str()); }
    // A copy would delete the file while the first object still uses it.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::wstring& path() const { return path_; }
    bool held() const {
        UniqueFileHandle other(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // The error code matters: a file that does not exist also fails to open, but nobody holds
        // it. If the open succeeds, other closes again on return.
        return !other && GetLastError() == ERROR_SHARING_VIOLATION;
    }

private:
    std::wstring path_;
};

// Each kind: how to make one, how to see from outside that it is still
// open, and what its maker returns when it fails.
struct EventKind {
    using Owner = UniqueHandle;
    HANDLE make() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    bool isOpen(HANDLE handle) { return handleIsOpen(handle); }
    HANDLE failed() { return OpenEventW(SYNCHRONIZE, FALSE, L"WTUniqueHandleTest_NoSuchEvent"); }
};

struct FileKind {
    using Owner = UniqueFileHandle;
    ScratchFile file;
    HANDLE make() {
        // Share mode 0 is what held() relies on; with sharing allowed, an open file would look
        // closed.
        return CreateFileW(file.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }
    bool isOpen(HANDLE) { return file.held(); }
    HANDLE failed() {
        return CreateFileW(missingFolderFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
};

// A search holds a handle of the folder it reads; nothing else shows it.
struct FindKind {
    using Owner = UniqueFindHandle;
    // Taken just before the search starts. Any other handle opened and kept before isOpen would
    // make a closed search look open.
    DWORD handlesBefore = 0;
    HANDLE make() {
        handlesBefore = openHandles();
        WIN32_FIND_DATAW found;
        return FindFirstFileW(besideTestProgram(L"*").c_str(), &found);
    }
    bool isOpen(HANDLE) { return openHandles() > handlesBefore; }
    HANDLE failed() {
        WIN32_FIND_DATAW found;
        return FindFirstFileW(missingFolderFile().c_str(), &found);
    }
};

struct ViewKind {
    using Owner = UniqueMapView;
    // Backed by the paging file, so no file is needed. The mapping stays open for the life of the
    // kind, and so only the view's own release can end the view.
    UniqueHandle mapping{CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, nullptr)};
    void* make() { return MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0); }
    bool isOpen(void* view) {
        MEMORY_BASIC_INFORMATION memory{};
        // A mapped view of this section is committed memory; once unmapped, its address no longer
        // is.
        return VirtualQuery(view, &memory, sizeof memory) == sizeof memory && memory.State == MEM_COMMIT;
    }
    void* failed() { return MapViewOfFile(nullptr, FILE_MAP_WRITE, 0, 0, 0); }
};

// Loaded as data: the file is mapped and nothing of it runs.
struct ModuleKind {
    using Owner = UniqueModule;
    HMODULE make() {
        return LoadLibraryExW(besideTestProgram(L"wtloader.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    bool isOpen(HMODULE module) {
        MEMORY_BASIC_INFORMATION memory{};
        // A module loaded as a data file carries flags in the low bits of its handle. Clearing the
        // lowest two gives an address within the mapping, which VirtualQuery can look up.
        const void* image = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(module) & ~uintptr_t(3));
        return VirtualQuery(image, &memory, sizeof memory) == sizeof memory && memory.State != MEM_FREE;
    }
    HMODULE failed() { return LoadLibraryW(L"WTUniqueHandleTest_NoSuchLibrary.dll"); }
};

struct RegKeyKind {
    using Owner = UniqueRegKey;
    HKEY make() { return open(L"Software"); }
    bool isOpen(HKEY key) {
        // Asks for no information at all; the call only has to accept the key as open.
        return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr) == ERROR_SUCCESS;
    }
    HKEY failed() { return open(L"Software\\WTUniqueHandleTest_NoSuchKey"); }
    static HKEY open(const wchar_t* name) {
        // The registry call reports failure through its return value, which is not looked at, so
        // this null is what marks a failed open.
        HKEY key = nullptr;
        RegOpenKeyExW(HKEY_CURRENT_USER, name, 0, KEY_READ, &key);
        return key;
    }
};

struct StdioKind {
    using Owner = UniqueStdioFile;
    ScratchFile file;
    // Denying others both reading and writing makes held() see the open stream.
    std::FILE* make() { return _wfsopen(file.path().c_str(), L"wb", _SH_DENYRW); }
    bool isOpen(std::FILE*) { return file.held(); }
    std::FILE* failed() { return _wfopen(missingFolderFile().c_str(), L"rb"); }
};

template <class Kind>
class EachKind : public ::testing::Test {
protected:
    Kind kind;
};
using Kinds = ::testing::Types<EventKind, FileKind, FindKind, ViewKind, ModuleKind, RegKeyKind, StdioKind>;
TYPED_TEST_SUITE(EachKind, Kinds);

} // namespace

TYPED_TEST(EachKind, ClosesWhatItOwnsOnceKeepingTheLastError) {
    typename TypeParam::Owner owner(this->kind.make());
    ASSERT_TRUE(owner) << "cannot make one (error " << GetLastError() << ")";
    const auto value = owner.get();
    EXPECT_TRUE(this->kind.isOpen(value));
    typename TypeParam::Owner moved(std::move(owner));
    // Reading the moved-from owner is intended: a move must leave it empty, or both owners would
    // close the same value.
    EXPECT_FALSE(owner);
    EXPECT_TRUE(this->kind.isOpen(value)) << "closed by a move";
    SetLastError(callersError);
    moved.reset();
    EXPECT_EQ(GetLastError(), callersError);
    EXPECT_FALSE(moved);
    EXPECT_FALSE(this->kind.isOpen(value)) << "still open after reset";
}

// What the kind's maker returns when it fails is the one value that owns
// nothing: a file handle of INVALID_HANDLE_VALUE, a process handle of null.
TYPED_TEST(EachKind, AFailedOpenOwnsNothing) {
    typename TypeParam::Owner owner(this->kind.failed());
    EXPECT_FALSE(owner);
    // Makers differ in what they return on failure, null or INVALID_HANDLE_VALUE, so the result is
    // compared with an empty owner of the same type.
    EXPECT_EQ(owner.get(), typename TypeParam::Owner().get());
}

// A writer that reports failures closes its file itself and learns whether
// everything it wrote got there.
TEST(UniqueStdioFile, ClosingNowTellsWhetherTheWritesWorked) {
    StdioKind kind;
    UniqueStdioFile file(kind.make());
    ASSERT_TRUE(file);
    EXPECT_GE(std::fputs("text", file.get()), 0);
    EXPECT_TRUE(closeStdioFile(file));
    EXPECT_FALSE(file);
    EXPECT_FALSE(kind.file.held());
    EXPECT_TRUE(closeStdioFile(file)) << "nothing held is nothing to fail";

    UniqueStdioFile readOnly(_wfopen(kind.file.path().c_str(), L"rb"));
    ASSERT_TRUE(readOnly);
    // The stream is read-only, so this write fails and marks the stream as failed. The result is
    // dropped on purpose: the close has to report it.
    std::fputs("more text", readOnly.get());
    EXPECT_FALSE(closeStdioFile(readOnly)) << "a failed write goes unnoticed";
    EXPECT_FALSE(readOnly);
}

// Both handles of a started process close with their owner; either can be
// handed on alone.
TEST(UniqueProcessInformation, ClosesBothHandlesOnceAndHandsEitherOn) {
    const HANDLE self = GetCurrentProcess();
    // GetCurrentProcess and GetCurrentThread return pseudo handles that closing does not affect,
    // so real duplicates are made. An ASSERT in here leaves only the lambda, not the test.
    auto fill = [self](PROCESS_INFORMATION* info) {
        ASSERT_TRUE(DuplicateHandle(self, self, self, &info->hProcess, 0, FALSE, DUPLICATE_SAME_ACCESS));
        ASSERT_TRUE(DuplicateHandle(self, GetCurrentThread(), self, &info->hThread, 0, FALSE, DUPLICATE_SAME_ACCESS));
        info->dwProcessId = GetCurrentProcessId();
    };
    UniqueProcessInformation info;
    EXPECT_FALSE(info);
    fill(info.put());
    const HANDLE firstProcess = info.process(), firstThread = info.thread();
    PROCESS_INFORMATION* again = info.put();
    // put must close the old pair before handing out the structure, since the caller overwrites
    // both handles.
    EXPECT_FALSE(handleIsOpen(firstProcess) || handleIsOpen(firstThread)) << "put keeps what it replaces open";
    fill(again);

    const HANDLE process = info.process(), thread = info.thread();
    UniqueProcessInformation moved(std::move(info));
    EXPECT_FALSE(info);
    EXPECT_EQ(moved.processId(), GetCurrentProcessId());
    // Takes the process handle out, so the reset below closes only the thread handle.
    UniqueHandle processOnly = moved.takeProcess();
    EXPECT_EQ(processOnly.get(), process);
    SetLastError(callersError);
    moved.reset();
    EXPECT_EQ(GetLastError(), callersError);
    EXPECT_FALSE(moved);
    EXPECT_FALSE(handleIsOpen(thread));
    EXPECT_TRUE(handleIsOpen(process));
    processOnly.reset();
    EXPECT_FALSE(handleIsOpen(process));
}
