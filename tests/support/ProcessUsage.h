// What a process holds, counted the same way by every test program: the
// counts the system keeps are not available everywhere (Wine reports 0).
#pragma once

#include <windows.h>
#include <psapi.h>

#include <cstdint>

namespace WT {

// Open handles, found by asking for each possible value.
inline DWORD openHandles() {
    DWORD count = 0;
    for (uintptr_t value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

// Committed private memory: every heap and every allocation shows up here.
inline unsigned long long committedPrivateBytes() {
    unsigned long long total = 0;
    MEMORY_BASIC_INFORMATION mbi;
    const char* address = nullptr;
    while (VirtualQuery(address, &mbi, sizeof mbi) == sizeof mbi) {
        if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) total += mbi.RegionSize;
        const char* next = static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize;
        if (next <= address) break;
        address = next;
    }
    return total;
}

// The private bytes the system counts for the process; 0 where it keeps no count.
inline unsigned long long privateUsageBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return 0;
    return counters.PrivateUsage;
}

} // namespace WT
