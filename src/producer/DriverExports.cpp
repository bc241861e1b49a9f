// The seven exports the driver process calls. Address arguments are checked;
// everything else is the producer's.
#include "frame/Globals.h"
#include "info/TabletInfo.h"
#include "shared/PenReport.h"

#include <windows.h>

extern "C" {

BOOL WINAPI qx_wintab_Init(const TabletInfo* info, const void* cursorState) {
    if (!info || !cursorState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return wtPutter.init(*info, cursorState) ? TRUE : FALSE;
}

void WINAPI qx_wintab_Uninit() { wtPutter.uninit(); }

void WINAPI qx_wintab_SetTabletInfo(const TabletInfo* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    wtPutter.setTabletInfo(*info);
}

void WINAPI qx_wintab_SetDebugOut(DWORD flag) { wtPutter.setDebugout(flag); }

BOOL WINAPI qx_wintab_IsControlCursor() { return wtPutter.isControlCursor(); }

int WINAPI qx_wintab_Put(const PenReport* report) {
    if (!report) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Before the first Init there is no cursor record to read.
    if (!wtPutter.initialised()) {
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    return wtPutter.put(*report);
}

void WINAPI qx_wintab_OnTimeout(DWORD) { wtPutter.onTimeout(); }

}
