// The security of the library's named objects as the system keeps it, and
// what a second process of the user may do with them.
#include "contexts/ContextMarker.h"
#include "frame/TextUtil.h"
#include "frame/UniqueHandle.h"
#include "shared/ObjectSecurity.h"
#include "shared/ProcessMarker.h"
#include "shared/RegionNames.h"
#include "shared/SharedMapping.h"
#include "shared/WriterFlag.h"
#include "support/Helper.h"
#include "support/NamedObjectAccess.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

using namespace WT;

namespace {

constexpr DWORD everyPolicy =
    SYSTEM_MANDATORY_LABEL_NO_WRITE_UP | SYSTEM_MANDATORY_LABEL_NO_READ_UP | SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP;

std::string sidText(PSID sid) {
    UniqueLocalMemory text;
    if (!sid || !ConvertSidToStringSidW(sid, reinterpret_cast<LPWSTR*>(text.put()))) return "?";
    return toNarrow(static_cast<const wchar_t*>(text.get()));
}

std::string processUserSid() {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return "?";
    union {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } info;
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenUser, &info, sizeof info, &size) ? sidText(info.user.User.Sid) : "?";
}

struct Ace {
    BYTE type;
    BYTE flags;
    DWORD mask;
    std::string sid;
    bool operator==(const Ace& o) const { return type == o.type && flags == o.flags && mask == o.mask && sid == o.sid; }
};

void PrintTo(const Ace& ace, std::ostream* out) {
    *out << "{type " << int(ace.type) << " flags " << int(ace.flags) << " mask 0x" << std::hex << ace.mask << std::dec
         << " " << ace.sid << "}";
}

// Access-allowed and label ACEs keep the mask and the SID at the same place.
std::vector<Ace> acesOf(PACL acl) {
    std::vector<Ace> aces;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(acl, i, reinterpret_cast<void**>(&ace))) break;
        aces.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask, sidText(&ace->SidStart)});
    }
    return aces;
}

struct ReadBack {
    DWORD error = ERROR_SUCCESS;
    std::string owner;
    bool daclPresent = false;
    std::vector<Ace> dacl;
    std::vector<Ace> label;
};

UniqueHandle openToRead(wchar_t kind, const std::wstring& name) {
    if (kind == L'r') return UniqueHandle(OpenFileMappingW(READ_CONTROL, FALSE, name.c_str()));
    if (kind == L'g') return UniqueHandle(OpenMutexW(READ_CONTROL, FALSE, name.c_str()));
    return UniqueHandle(OpenEventW(READ_CONTROL, FALSE, name.c_str()));
}

ReadBack readSecurity(HANDLE object) {
    ReadBack read;
    PSID owner = nullptr;
    PACL dacl = nullptr, sacl = nullptr;
    UniqueLocalMemory descriptor;
    constexpr SECURITY_INFORMATION asked =
        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;
    read.error = GetSecurityInfo(object, SE_KERNEL_OBJECT, asked, &owner, nullptr, &dacl, &sacl,
                                 reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put()));
    if (read.error != ERROR_SUCCESS) return read;
    read.owner = sidText(owner);
    read.daclPresent = dacl != nullptr;
    read.dacl = acesOf(dacl);
    read.label = acesOf(sacl);
    return read;
}

// What each kind grants: a region what CreateFileMapping may ask of an
// existing read-write section (Windows asks for the standard rights too), the
// guard what CreateMutex asks, a marker what its users ask.
constexpr DWORD regionAccess = STANDARD_RIGHTS_REQUIRED | SECTION_QUERY | SECTION_MAP_READ | SECTION_MAP_WRITE;
constexpr DWORD guardAccess = MUTEX_ALL_ACCESS;
constexpr DWORD markerAccess = READ_CONTROL | SYNCHRONIZE;

struct NamedObject {
    const char* what;
    wchar_t kind;  // r a region, g the set-up guard, m a marker
    std::wstring name;
    DWORD access;
};

std::wstring ownMarkerName() {
    return processMarkerName(GetCurrentProcessId(), processCreationTime(GetCurrentProcessId()));
}

bool alwaysSetUp(const void*) { return true; }

// Every kind of named object the library makes, alive for the test: the
// regions, the flag and this process's marker since the start, the guard and
// a context marker made here.
class NamedObjects : public ::testing::Test {
protected:
    static constexpr uint32_t msgBase = 0x7A10;
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5150));
    RegionSetUpGuard guard{L"WTTest_SecurityGuardProbe", 64, alwaysSetUp};
    ContextMarker contextMarker{window, msgBase};

    std::vector<NamedObject> objects() const {
        const uint64_t createdAt = processCreationTime(GetCurrentProcessId());
        const auto low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
        return {
            {"the context table", L'r', contextRegionName, regionAccess},
            {"the packet ring", L'r', ringRegionName, regionAccess},
            {"the writer's flag", L'r', WriterFlag::sharedName, regionAccess},
            {"the set-up guard", L'g', RegionSetUpGuard::setUpGuardName, guardAccess},
            {"this process's marker", L'm', ownMarkerName(), markerAccess},
            {"a context marker", L'm', contextMarkerName(GetCurrentProcessId(), createdAt, low, msgBase),
             markerAccess},
        };
    }
};

void expectLibrarySecurity(const NamedObject& object) {
    SCOPED_TRACE(object.what);
    UniqueHandle handle = openToRead(object.kind, object.name);
    ASSERT_TRUE(handle) << "cannot open " << toNarrow(object.name) << " to read its security, error " << GetLastError();
    const ReadBack read = readSecurity(handle.get());
    ASSERT_EQ(read.error, static_cast<DWORD>(ERROR_SUCCESS));
    const std::string user = processUserSid();
    EXPECT_EQ(read.owner, user);
    ASSERT_TRUE(read.daclPresent) << "a null DACL lets everybody in";
    const std::vector<Ace> dacl = {
        {ACCESS_ALLOWED_ACE_TYPE, 0, object.access, user},
        {ACCESS_ALLOWED_ACE_TYPE, 0, object.access, "S-1-5-18"},
        {ACCESS_ALLOWED_ACE_TYPE, 0, object.access, "S-1-5-32-544"},
    };
    EXPECT_EQ(read.dacl, dacl);
    const std::vector<Ace> label = {{SYSTEM_MANDATORY_LABEL_ACE_TYPE, 0, everyPolicy, "S-1-16-8192"}};
    EXPECT_EQ(read.label, label) << "the medium label, closed to lower levels";
}

std::vector<std::wstring> openArguments(const std::vector<NamedObject>& objects) {
    std::vector<std::wstring> args = {L"open-named"};
    for (const NamedObject& object : objects) args.push_back(std::wstring(1, object.kind) + L":" + object.name);
    return args;
}

// This process's token at the integrity level of `rid`, for a thread to
// impersonate.
UniqueHandle tokenAtIntegrity(DWORD rid) {
    UniqueHandle own, lowered;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, own.put())) return {};
    if (!DuplicateTokenEx(own.get(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_ADJUST_DEFAULT, nullptr,
                          SecurityImpersonation, TokenImpersonation, lowered.put()))
        return {};
    SID_IDENTIFIER_AUTHORITY labels = SECURITY_MANDATORY_LABEL_AUTHORITY;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    if (!InitializeSid(sid, &labels, 1)) return {};
    *GetSidSubAuthority(sid, 0) = rid;
    TOKEN_MANDATORY_LABEL label{{sid, SE_GROUP_INTEGRITY}};
    if (!SetTokenInformation(lowered.get(), TokenIntegrityLevel, &label, sizeof label + GetLengthSid(sid))) return {};
    return lowered;
}

DWORD integrityOf(HANDLE token) {
    union {
        TOKEN_MANDATORY_LABEL label;
        BYTE bytes[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
    } info;
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenIntegrityLevel, &info, sizeof info, &size)) return 0;
    PSID sid = info.label.Label.Sid;
    return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
}

// This thread as the process's user at the integrity level of `rid`, for as
// long as it lives.
class AtIntegrity {
public:
    explicit AtIntegrity(DWORD rid) : token_(tokenAtIntegrity(rid)) {
        kept_ = token_ && integrityOf(token_.get()) == rid;
        impersonating_ = kept_ && SetThreadToken(nullptr, token_.get());
    }
    ~AtIntegrity() {
        if (impersonating_) RevertToSelf();
    }
    AtIntegrity(const AtIntegrity&) = delete;
    AtIntegrity& operator=(const AtIntegrity&) = delete;

    // Whether the system took the level: Wine keeps none but high.
    bool levelKept() const { return kept_; }
    bool impersonating() const { return impersonating_; }

private:
    UniqueHandle token_;
    bool kept_ = false;
    bool impersonating_ = false;
};

constexpr const char* noLevelsHere =
    "not checked here: this system keeps no lower integrity level on a token and enforces no label (Wine runs "
    "every process at high integrity); ";

// Opens with the least access a user of the object asks for.
UniqueHandle openLeast(wchar_t kind, const std::wstring& name) {
    if (kind == L'r') return UniqueHandle(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
    if (kind == L'g') return UniqueHandle(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    return UniqueHandle(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
}

} // namespace

// Owner, DACL and integrity label of each object as the system keeps it, for
// the objects of this process and for the marker another process made.
TEST_F(NamedObjects, EachCarriesTheLibrarysSecurity) {
    ASSERT_TRUE(contextMarker.held());
    for (const NamedObject& object : objects()) expectLibrarySecurity(object);
    auto helper = startHelper({L"open-named"});
    ASSERT_TRUE(helper->started());
    ASSERT_EQ(helper->waitFor("done"), "done");
    const std::wstring helperMarker = processMarkerName(helper->id(), processCreationTime(helper->id()));
    expectLibrarySecurity({"the helper's marker", L'm', helperMarker, markerAccess});
    helper->writeLine("quit");
    EXPECT_EQ(helper->wait(), 0u);
}

// A second process of the user opens each object with the access its users
// ask for, as the library, the tools and the guard's probe open them, and
// gets no access beyond what the object grants.
TEST_F(NamedObjects, SecondProcessOpensEachForWhatItNeeds) {
    const std::vector<NamedObject> all = objects();
    auto helper = startHelper(openArguments(all));
    ASSERT_TRUE(helper->started());
    std::vector<std::string> lines;
    for (std::string line = helper->readLine(); !line.empty() && line != "done"; line = helper->readLine())
        lines.push_back(line);
    std::vector<std::string> expected;
    for (const NamedObject& object : all) {
        expected.push_back("opened " + toNarrow(object.name));
        if (object.kind != L'g') expected.push_back("beyond " + toNarrow(object.name) + " refused 5");
    }
    EXPECT_EQ(lines, expected);
    helper->writeLine("quit");
    EXPECT_EQ(helper->wait(), 0u);
}

// A second context on the window and message base of the first asks for the
// same marker: it opens the first one, whatever the marker grants.
TEST_F(NamedObjects, MarkerOfOneNameIsHeldTwice) {
    ASSERT_TRUE(contextMarker.held());
    const ContextMarker second(window, msgBase);
    EXPECT_TRUE(second.held()) << "error " << GetLastError();
}

// When the system refuses the descriptor the object is made all the same,
// with the default security, and the fall-back is kept for the log; an
// object that exists meanwhile is opened and keeps saying so.
TEST(ObjectSecurity, RefusedDescriptorFallsBackToTheDefault) {
    ASSERT_EQ(firstSecurityFallback().error, 0u) << "this process fell back before";
    std::vector<bool> given;
    auto refusing = [&](SECURITY_ATTRIBUTES* security) -> HANDLE {
        given.push_back(security != nullptr);
        if (security) {
            SetLastError(ERROR_INVALID_SECURITY_DESCR);
            return nullptr;
        }
        return CreateEventW(nullptr, TRUE, FALSE, L"WTTest_RefusedDescriptor");
    };
    UniqueHandle made(createWithObjectSecurity(ObjectAccess::marker, refusing));
    EXPECT_TRUE(made);
    EXPECT_EQ(given, (std::vector<bool>{true, false}));
    const SecurityFallback fallback = firstSecurityFallback();
    EXPECT_EQ(fallback.error, static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
    EXPECT_EQ(fallback.access, ObjectAccess::marker);

    UniqueHandle again(createWithObjectSecurity(ObjectAccess::marker, refusing));
    EXPECT_TRUE(again);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

// A program of the user at low integrity (a sandboxed one) gets at none of
// the objects, not even to read a region or to ask whether a marker exists.
TEST_F(NamedObjects, LowIntegrityIsKeptOut) {
    const AtIntegrity low(SECURITY_MANDATORY_LOW_RID);
    if (!low.levelKept())
        GTEST_SKIP() << noLevelsHere << "that a low-integrity program is kept out is checked on Windows only";
    ASSERT_TRUE(low.impersonating()) << "error " << GetLastError();
    for (const NamedObject& object : objects()) {
        SCOPED_TRACE(object.what);
        const UniqueHandle opened = openLeast(object.kind, object.name);
        const DWORD error = GetLastError();
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
}

// The driver and the normal programs run at medium integrity: they open for
// what they need every object an elevated program made. Default security
// would label those high and keep them out.
TEST_F(NamedObjects, MediumIntegrityOpensWhatAnElevatedProcessMade) {
    UniqueHandle own;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.put()));
    if (integrityOf(own.get()) < SECURITY_MANDATORY_HIGH_RID)
        GTEST_SKIP() << "not checked here: the tests run at medium integrity, as any program that made the objects "
                        "would; run them elevated on Windows to check that a medium one opens them";
    const AtIntegrity medium(SECURITY_MANDATORY_MEDIUM_RID);
    if (!medium.levelKept())
        GTEST_SKIP() << noLevelsHere << "that a medium-integrity program opens what an elevated one made is "
                        "checked on Windows only, with the tests run elevated";
    ASSERT_TRUE(medium.impersonating()) << "error " << GetLastError();
    for (const NamedObject& object : objects()) {
        SCOPED_TRACE(object.what);
        const char* failed = openForWhatItNeeds(object.kind, object.name.c_str());
        EXPECT_FALSE(failed) << failed << " failed, error " << GetLastError();
    }
}
