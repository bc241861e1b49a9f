#include "diag/ExportBoundary.h"

#include "diag/LogCalls.h"

#include <cstdio>

namespace WT {

void logAtBoundary(const char* exportName, const char* what) noexcept {
    // The caller's last error is set after this; the log may change it.
    char line[300];
    std::snprintf(line, sizeof line, "wintab32: %s failed: %s\n", exportName, what);
    OutputDebugStringA(line);
    try {
        logError("%s failed: %s", exportName, what);
    } catch (...) {
        // Out of memory, the log may be too; the call fails all the same.
    }
}

} // namespace WT
