// The seven exports the driver process calls, and their binding by name for
// the programs that load the library at run time instead of linking it.
#pragma once

#include "shared/PenReport.h"
#include "shared/TabletInfo.h"

#include <windows.h>

extern "C" {
BOOL WINAPI qx_wintab_Init(const TabletInfo* info, const void* cursorState);
void WINAPI qx_wintab_Uninit();
void WINAPI qx_wintab_SetTabletInfo(const TabletInfo* info);
void WINAPI qx_wintab_SetDebugOut(DWORD flag);
BOOL WINAPI qx_wintab_IsControlCursor();
int WINAPI qx_wintab_Put(const PenReport* report);
void WINAPI qx_wintab_OnTimeout(DWORD time);
}

namespace WT {

// The types follow the declarations above, so a binding cannot drift from
// what the library defines.
struct DriverInterface {
    decltype(&qx_wintab_Init) init = nullptr;
    decltype(&qx_wintab_Uninit) uninit = nullptr;
    decltype(&qx_wintab_SetTabletInfo) setTabletInfo = nullptr;
    decltype(&qx_wintab_SetDebugOut) setDebugOut = nullptr;
    decltype(&qx_wintab_IsControlCursor) isControlCursor = nullptr;
    decltype(&qx_wintab_Put) put = nullptr;
    decltype(&qx_wintab_OnTimeout) onTimeout = nullptr;

    // Takes every export from the loaded module; the name of the first one
    // missing, or null when all are there.
    const char* bind(HMODULE module) {
        return take(module, init, "qx_wintab_Init")                         ? "qx_wintab_Init"
               : take(module, uninit, "qx_wintab_Uninit")                   ? "qx_wintab_Uninit"
               : take(module, setTabletInfo, "qx_wintab_SetTabletInfo")     ? "qx_wintab_SetTabletInfo"
               : take(module, setDebugOut, "qx_wintab_SetDebugOut")         ? "qx_wintab_SetDebugOut"
               : take(module, isControlCursor, "qx_wintab_IsControlCursor") ? "qx_wintab_IsControlCursor"
               : take(module, put, "qx_wintab_Put")                         ? "qx_wintab_Put"
               : take(module, onTimeout, "qx_wintab_OnTimeout")             ? "qx_wintab_OnTimeout"
                                                                            : nullptr;
    }

private:
    // True when the export is missing.
    template <class F>
    static bool take(HMODULE module, F& function, const char* name) {
        function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        return function == nullptr;
    }
};

} // namespace WT
