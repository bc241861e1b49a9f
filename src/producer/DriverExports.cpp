// The seven exports the driver process calls. Address arguments are checked;
// everything else is the producer's.
#include "producer/DriverExports.h"

#include "diag/ExportBoundary.h"
#include "producer/WTPutter.h"

#include <windows.h>

extern "C" {

// Each export runs a small static function inside WT::exportBoundary, passing the export's name
// and, where a value is returned, FALSE or 0 as well. The static functions refuse null addresses
// with ERROR_INVALID_PARAMETER and hand the rest to the one wtPutter. Init has to come before Put.
// The putter keeps the address of the cursor record, not its contents, so the driver must leave
// that record in place.
static BOOL init(const TabletInfo* info, const void* cursorState) {
    if (!info || !cursorState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return wtPutter.init(*info, cursorState) ? TRUE : FALSE;
}

static void uninit() { wtPutter.uninit(); }

static void setTabletInfo(const TabletInfo* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    wtPutter.setTabletInfo(*info);
}

static void setDebugOut(DWORD flag) { wtPutter.setDebugout(flag); }

// More than a query: the putter takes the foreground context first, which can raise that context
// or post the leaving message.
static BOOL isControlCursor() { return wtPutter.isControlCursor(); }

static int put(const PenReport* report) {
    if (!report) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Before the first Init there is no cursor record to read.
    if (!wtPutter.initialised()) {
        // Uninit keeps the cursor record, so only a Put before the first successful Init ends
        // here. Put also answers 0 when no context is in front, without setting an error here.
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    return wtPutter.put(*report);
}

static void onTimeout(DWORD) { wtPutter.onTimeout(); }

BOOL WINAPI qx_wintab_Init(const TabletInfo* info, const void* cursorState) {
    return WT::exportBoundary("qx_wintab_Init", FALSE, [&] { return init(info, cursorState); });
}

void WINAPI qx_wintab_Uninit() {
    WT::exportBoundary("qx_wintab_Uninit", [&] { uninit(); });
}

void WINAPI qx_wintab_SetTabletInfo(const TabletInfo* info) {
    WT::exportBoundary("qx_wintab_SetTabletInfo", [&] { setTabletInfo(info); });
}

void WINAPI qx_wintab_SetDebugOut(DWORD flag) {
    WT::exportBoundary("qx_wintab_SetDebugOut", [&] { setDebugOut(flag); });
}

BOOL WINAPI qx_wintab_IsControlCursor() {
    return WT::exportBoundary("qx_wintab_IsControlCursor", FALSE, [&] { return isControlCursor(); });
}

int WINAPI qx_wintab_Put(const PenReport* report) {
    return WT::exportBoundary("qx_wintab_Put", 0, [&] { return put(report); });
}

void WINAPI qx_wintab_OnTimeout(DWORD time) {
    WT::exportBoundary("qx_wintab_OnTimeout", [&] { onTimeout(time); });
}

}
