#include "contexts/ContextMarker.h"

#include "shared/ProcessMarker.h"

#include <cwchar>

std::wstring WT::contextMarkerName(uint32_t processId, uint64_t createdAt, uint32_t window, uint32_t msgBase) {
    wchar_t name[96];
    // At most 61 units: 16 of prefix, 10 id digits, 32 hex digits and 3 underscores.
    swprintf(name, sizeof name / sizeof name[0], L"QXWintabContext_%lu_%016llx_%08lx_%04lx",
             static_cast<unsigned long>(processId), static_cast<unsigned long long>(createdAt),
             static_cast<unsigned long>(window), static_cast<unsigned long>(msgBase));
    return name;
}

WT::ContextMarker::ContextMarker(HWND window, uint32_t msgBase) {
    static const uint64_t createdAt = processCreationTime(GetCurrentProcessId());
    if (createdAt == 0) return;
    const auto low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    marker_.reset(createMarker(contextMarkerName(GetCurrentProcessId(), createdAt, low, msgBase).c_str()));
}

bool WT::contextMarkerExists(uint32_t processId, uint64_t createdAt, uint32_t window, uint32_t msgBase) {
    if (createdAt == 0) return false;
    // Closed again on return, so checking does not keep the marker alive.
    UniqueHandle marker(OpenEventW(SYNCHRONIZE, FALSE, contextMarkerName(processId, createdAt, window, msgBase).c_str()));
    return static_cast<bool>(marker);
}
