// Opening the library's named objects from outside, with the access each of
// their users asks for: the library itself, the tools, the set-up guard's
// probe and the processes that ask for a marker.
#pragma once

#include "frame/UniqueHandle.h"
#include "shared/SharedMapping.h"

#include <windows.h>

namespace WT {

// What the name is: r a region, g the set-up guard, m a marker.
using NamedObjectKind = wchar_t;

// The name of the call that failed, or null when every open succeeded.
inline const char* openForWhatItNeeds(NamedObjectKind kind, const wchar_t* name) {
    if (kind == L'r') {
        // As the library maps it: an existing object, read and write.
        SharedMapping mapping;
        bool created = true;
        if (!mapping.open(name, 64, &created) || created) return "CreateFileMapping";
        // As the tools and the guard's probe look into it.
        UniqueHandle reader(OpenFileMappingW(FILE_MAP_READ, FALSE, name));
        if (!reader || !UniqueMapView(MapViewOfFile(reader.get(), FILE_MAP_READ, 0, 0, 0))) return "OpenFileMapping";
        return nullptr;
    }
    if (kind == L'g') {
        UniqueHandle opened(CreateMutexW(nullptr, FALSE, name));
        return opened && GetLastError() == ERROR_ALREADY_EXISTS ? nullptr : "CreateMutex";
    }
    UniqueHandle opened(OpenEventW(SYNCHRONIZE, FALSE, name));
    return opened ? nullptr : "OpenEvent";
}

// Access none of the library's calls asks for, for the kinds that grant
// less than all; null for the guard.
inline HANDLE openBeyondTheGrant(NamedObjectKind kind, const wchar_t* name) {
    if (kind == L'r') return OpenFileMappingW(SECTION_MAP_EXECUTE | SECTION_EXTEND_SIZE, FALSE, name);
    if (kind == L'm') return OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    return nullptr;
}

} // namespace WT
