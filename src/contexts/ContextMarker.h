// A process that opens a context holds a named object naming itself, the
// context's window and its message base: the proof, for the processes that
// post Wintab messages to that window, that its owner asked for them there.
#pragma once

#include "frame/UniqueHandle.h"

#include <windows.h>
#include <cstdint>
#include <string>

namespace WT {

std::wstring contextMarkerName(uint32_t processId, uint64_t createdAt, uint32_t window, uint32_t msgBase);

class ContextMarker {
public:
    ContextMarker() = default;
    // Marks this process's context for the window and message base.
    ContextMarker(HWND window, uint32_t msgBase);

    bool held() const { return static_cast<bool>(marker_); }

private:
    UniqueHandle marker_;
};

// Whether the process of that id and creation time holds the marker.
bool contextMarkerExists(uint32_t processId, uint64_t createdAt, uint32_t window, uint32_t msgBase);

} // namespace WT
