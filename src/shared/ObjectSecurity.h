// The security every named object of the library is created with. Left to
// the default, an object takes the security of whichever process happens to
// create it first: an elevated program would make it reachable only at high
// integrity and by the administrators, and the driver and every normal
// program would never get a pen while it runs. Instead the session's user,
// SYSTEM and the Administrators may open each object for what the library
// needs of it, and nobody else, at medium integrity and above.
#pragma once

#include <windows.h>

#include <cstdint>

namespace WT {

// What each kind of object grants, and so the most any of the library's
// calls may ask for when it opens one that exists. Windows' CreateFileMapping
// and CreateMutex ask for the standard rights too when they open one; they
// give nothing away, since the owner may always rewrite the DACL.
namespace ObjectAccess {
// The regions and the lock words in them, read and write; never executed.
constexpr DWORD region = STANDARD_RIGHTS_REQUIRED | SECTION_QUERY | SECTION_MAP_READ | SECTION_MAP_WRITE;
// The set-up guard; what CreateMutex asks of an existing mutex.
constexpr DWORD guard = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | MUTEX_MODIFY_STATE;
// The markers: others only ask whether one exists; their creator asks for
// no more (see createMarker).
constexpr DWORD marker = READ_CONTROL | SYNCHRONIZE;
} // namespace ObjectAccess

// A descriptor owned by this object, with no allocation: the owner is the
// process's user (an elevated process included: it runs as the same user),
// the DACL grants `access` to that user, SYSTEM and the Administrators, and
// the medium mandatory label keeps lower integrity levels out of reading,
// writing and waiting.
class ObjectSecurity {
public:
    explicit ObjectSecurity(DWORD access);
    ObjectSecurity(const ObjectSecurity&) = delete;
    ObjectSecurity& operator=(const ObjectSecurity&) = delete;

    // Null when the descriptor could not be built.
    SECURITY_ATTRIBUTES* attributes() { return built_ ? &attributes_ : nullptr; }
    // Why it could not be built; 0 when it was.
    DWORD error() const { return error_; }

private:
    bool build(DWORD access);
    bool buildDacl(DWORD access);
    bool buildLabel();

    static constexpr DWORD aceRoom = sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE;

    alignas(DWORD) BYTE user_[SECURITY_MAX_SID_SIZE] = {};
    alignas(DWORD) BYTE system_[SECURITY_MAX_SID_SIZE] = {};
    alignas(DWORD) BYTE administrators_[SECURITY_MAX_SID_SIZE] = {};
    alignas(DWORD) BYTE medium_[SECURITY_MAX_SID_SIZE] = {};
    alignas(DWORD) BYTE dacl_[sizeof(ACL) + 3 * aceRoom] = {};
    alignas(DWORD) BYTE sacl_[sizeof(ACL) + aceRoom] = {};
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool built_ = false;
    DWORD error_ = 0;
};

// The object `create` makes from the attributes it is given (null: the
// default security), created with the library's security for `access`.
// When the descriptor cannot be built, or the system refuses it, the object
// is created once more with the default security: that grants nobody more
// than the user, SYSTEM and the logon session, and a pen that works for a
// normal user matters more than one that also works across elevation. The
// first such fall-back is kept for the log. The last error is the one of the
// creation that gave the handle.
template <class Create>
HANDLE createWithObjectSecurity(DWORD access, Create&& create);

// The first fall-back to the default security in this process: the Win32
// error and the access it was for; {0, 0} when there was none. The log has
// it at load: the process's marker is made first, and a descriptor that
// cannot be built for it cannot be built later either.
struct SecurityFallback {
    DWORD error;
    DWORD access;
};
SecurityFallback firstSecurityFallback();
void noteSecurityFallback(DWORD error, DWORD access);

template <class Create>
HANDLE createWithObjectSecurity(DWORD access, Create&& create) {
    ObjectSecurity security(access);
    DWORD refused = security.error();
    if (SECURITY_ATTRIBUTES* attributes = security.attributes()) {
        if (HANDLE handle = create(attributes)) return handle;
        refused = GetLastError();
    }
    HANDLE handle = create(static_cast<SECURITY_ATTRIBUTES*>(nullptr));
    // An object that exists meanwhile was not made with the default security.
    if (handle && GetLastError() != ERROR_ALREADY_EXISTS) noteSecurityFallback(refused, access);
    return handle;
}

} // namespace WT
