/*
 * Finds the foreground window's record in a read-only mapping of the shared context table. open()
 * maps the region; foreground() copies the table afresh on each call, searches the copy and
 * derives the kind of context from the options of the record found. Without a view the answer is
 * none.
 */
#include "drivesim/ContextWatch.h"

#include "shared/ContextRecord.h"
#include "shared/RegionNames.h"

#include <cstring>

namespace WT {

bool ContextWatch::open() {
    mapping_.reset(OpenFileMappingW(FILE_MAP_READ, FALSE, contextRegionName));
    if (!mapping_) return false;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, contextRegionSize));
    if (!view_) mapping_.reset();
    return watching();
}

ForegroundContext ContextWatch::foreground() const {
    HWND window = GetForegroundWindow();
    if (!view_ || !window) return ForegroundContext::none;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // Both sides are compared as 32-bit values, so the window handle is cut to its low half first.
    const uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    // Copies of the records: the applications change them at any time, and
    // a torn copy only delays the answer to the next look.
    ContextRecord records[contextTableSize];
    std::memcpy(records, static_cast<const unsigned char*>(view_.get()) + offsetof(ContextRegion, table),
                sizeof records);
    const ContextRecord* found = nullptr;
    for (const ContextRecord& record : records)
        if (!found && record.handle != 0 && static_cast<uint32_t>(record.ownerWindow) == low) found = &record;
    // Has an effect only when no record named the window itself, so a match by window wins
    // wherever it stands in the table.
    for (const ContextRecord& record : records)
        if (!found && record.handle != 0 && processId != 0 && record.ownerProcessId == processId) found = &record;
    if (!found) return ForegroundContext::none;
    // What qx_wintab_Put answers 1 for.
    return (found->logContext.lcOptions & (CXO_SYSTEM | CXO_PEN)) ? ForegroundContext::system
                                                                  : ForegroundContext::digitizing;
}

} // namespace WT
