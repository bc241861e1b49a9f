/*
 * The library's entry point, which logs process attach and detach and hands the work to
 * onProcessAttach and onProcessDetach.
 */
#include "frame/Globals.h"
#include "frame/ProcessAttach.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        logDebug("DllMain(%x, %x,) DLL_PROCESS_ATTACH", static_cast<unsigned>(reinterpret_cast<uintptr_t>(instance)), 1u);
        DisableThreadLibraryCalls(instance);
        onProcessAttach();
        break;
    case DLL_PROCESS_DETACH:
        logDebug("DllMain(%x, %x,) DLL_PROCESS_DETACH\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(instance)), 0u);
        // Comes after the log line above because it ends by tearing logging down.
        onProcessDetach();
        break;
    default:
        break;
    }
    return TRUE;
}
