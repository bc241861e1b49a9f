/*
 * Publishes this process as a named event built from its id and creation time, and looks up the
 * same name to judge another process. Both sides share one clock source and one formatter, so
 * their names match. A creation time of 0 means unreadable, and neither side builds a name from
 * it.
 */
#include "shared/ProcessMarker.h"

#include "shared/ObjectSecurity.h"

#include <windows.h>

#include <cwchar>

namespace {

uint64_t fileTimeValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

uint64_t creationTimeOf(HANDLE process) {
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(process, &creation, &exit, &kernel, &user)) return 0;
    return fileTimeValue(creation);
}

} // namespace

uint64_t WT::processCreationTime(uint32_t processId) {
    // The pseudo-handle needs no closing, so it is kept out of UniqueHandle.
    if (processId == GetCurrentProcessId()) return creationTimeOf(GetCurrentProcess());
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process ? creationTimeOf(process.get()) : 0;
}

// Id 42 created at 0x1f gives QXWintabProcess_42_000000000000001f; a ten-digit id makes 43
// characters, within the 64.
std::wstring WT::processMarkerName(uint32_t processId, uint64_t createdAt) {
    wchar_t name[64];
    swprintf(name, sizeof name / sizeof name[0], L"QXWintabProcess_%lu_%016llx", static_cast<unsigned long>(processId),
             static_cast<unsigned long long>(createdAt));
    return name;
}

HANDLE WT::createMarker(const wchar_t* name) {
    return createWithObjectSecurity(ObjectAccess::marker, [name](SECURITY_ATTRIBUTES* security) {
        return CreateEventExW(security, name, CREATE_EVENT_MANUAL_RESET, SYNCHRONIZE);
    });
}

WT::ProcessMarker::ProcessMarker() {
    const DWORD id = GetCurrentProcessId();
    const uint64_t createdAt = processCreationTime(id);
    if (createdAt == 0) return;
    marker_.reset(createMarker(processMarkerName(id, createdAt).c_str()));
}

WT::LibraryPresence WT::libraryPresence(uint32_t processId) {
    if (processId == 0) return LibraryPresence::gone;
    // Holding this handle keeps the id from being reused until the marker has been looked up.
    UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER ? LibraryPresence::gone : LibraryPresence::unknown;
    // Waiting, not the exit code: a live process may exit with code 259.
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return LibraryPresence::gone;
    const uint64_t createdAt = creationTimeOf(process.get());
    if (createdAt == 0) return LibraryPresence::unknown;
    // Any failure to open the event counts as absent, not only a missing name.
    UniqueHandle marker(OpenEventW(SYNCHRONIZE, FALSE, processMarkerName(processId, createdAt).c_str()));
    return marker ? LibraryPresence::loaded : LibraryPresence::absent;
}
