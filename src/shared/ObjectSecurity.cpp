#include "shared/ObjectSecurity.h"

#include "frame/UniqueHandle.h"

namespace {

bool wellKnownSid(WELL_KNOWN_SID_TYPE type, BYTE (&sid)[SECURITY_MAX_SID_SIZE]) {
    DWORD size = sizeof sid;
    return CreateWellKnownSid(type, nullptr, sid, &size) != FALSE;
}

// The process's own user, never a thread's impersonated one: the objects
// outlive any call made on a client's behalf.
bool processUser(BYTE (&sid)[SECURITY_MAX_SID_SIZE]) {
    WT::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    union {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } info;
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, &info, sizeof info, &size)) return false;
    return CopySid(sizeof sid, sid, info.user.User.Sid) != FALSE;
}

// The first fall-back only: later ones are most likely the same cause.
volatile LONG64 firstFallback = 0;

} // namespace

WT::ObjectSecurity::ObjectSecurity(DWORD access) {
    built_ = build(access);
    if (built_) return;
    error_ = GetLastError();
    if (error_ == 0) error_ = ERROR_INVALID_SECURITY_DESCR;
}

bool WT::ObjectSecurity::build(DWORD access) {
    if (!processUser(user_) || !wellKnownSid(WinLocalSystemSid, system_) ||
        !wellKnownSid(WinBuiltinAdministratorsSid, administrators_) || !wellKnownSid(WinMediumLabelSid, medium_))
        return false;
    if (!buildDacl(access) || !buildLabel()) return false;
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor_, user_, FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, reinterpret_cast<PACL>(dacl_), FALSE) ||
        !SetSecurityDescriptorSacl(&descriptor_, TRUE, reinterpret_cast<PACL>(sacl_), FALSE))
        return false;
    attributes_ = {sizeof attributes_, &descriptor_, FALSE};
    return true;
}

bool WT::ObjectSecurity::buildDacl(DWORD access) {
    auto* dacl = reinterpret_cast<PACL>(dacl_);
    if (!InitializeAcl(dacl, sizeof dacl_, ACL_REVISION)) return false;
    if (!AddAccessAllowedAce(dacl, ACL_REVISION, access, user_)) return false;
    // A process of SYSTEM's own is granted once.
    if (!EqualSid(user_, system_) && !AddAccessAllowedAce(dacl, ACL_REVISION, access, system_)) return false;
    return AddAccessAllowedAce(dacl, ACL_REVISION, access, administrators_) != FALSE;
}

bool WT::ObjectSecurity::buildLabel() {
    // Medium, whatever the creator's own level: an elevated creator may
    // label below itself, and the driver and the programs of a normal user
    // run at medium.
    constexpr DWORD policy =
        SYSTEM_MANDATORY_LABEL_NO_WRITE_UP | SYSTEM_MANDATORY_LABEL_NO_READ_UP | SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP;
    auto* sacl = reinterpret_cast<PACL>(sacl_);
    return InitializeAcl(sacl, sizeof sacl_, ACL_REVISION) && AddMandatoryAce(sacl, ACL_REVISION, 0, policy, medium_);
}

WT::SecurityFallback WT::firstSecurityFallback() {
    const auto both = static_cast<uint64_t>(InterlockedCompareExchange64(&firstFallback, 0, 0));
    return {static_cast<DWORD>(both >> 32), static_cast<DWORD>(both)};
}

void WT::noteSecurityFallback(DWORD error, DWORD access) {
    // An error of 0 would read as no fall-back.
    const uint64_t both = (static_cast<uint64_t>(error ? error : ERROR_INVALID_SECURITY_DESCR) << 32) | access;
    InterlockedCompareExchange64(&firstFallback, static_cast<LONG64>(both), 0);
}
