// Each process that loads the library holds a named object whose name carries
// its id and creation time. Other processes ask for it to tell a process of
// ours (a real lock holder, a window owner that reads its messages) from a
// process that only happens to have that id.
#pragma once

#include "frame/UniqueHandle.h"

#include <cstdint>
#include <string>

namespace WT {

// A process's creation time as a FILETIME value; 0 when it cannot be read.
uint64_t processCreationTime(uint32_t processId);

std::wstring processMarkerName(uint32_t processId, uint64_t createdAt);

// A marker of that name, or null. Manual-reset and never signalled: only its
// name matters. Its creator asks for no more than the others may, so that a
// second marker of one name (two contexts on one window) opens the first.
HANDLE createMarker(const wchar_t* name);

class ProcessMarker {
public:
    // Marks the calling process.
    ProcessMarker();
    ProcessMarker(const ProcessMarker&) = delete;
    ProcessMarker& operator=(const ProcessMarker&) = delete;

    bool held() const { return static_cast<bool>(marker_); }

private:
    UniqueHandle marker_;
};

enum class LibraryPresence {
    loaded,   // the process lives and has loaded the library
    absent,   // the process lives but holds no marker
    gone,     // no such process, or it has ended
    unknown,  // the process exists but may not be asked (another user, elevated)
};

// Asks the window server nothing; costs an open of the process and of the
// marker. Callers remember the answer per process.
LibraryPresence libraryPresence(uint32_t processId);

} // namespace WT

// The process-wide marker (defined with the other process-wide objects).
extern WT::ProcessMarker processMarker;
