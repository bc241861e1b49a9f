#include "diag/LogCalls.h"
#include "dll/ProcessAttach.h"
#include "frame/ThreadRuntime.h"

#include <windows.h>

// The C++ run-time's reserve for exceptions thrown when memory is short. It
// is taken at load and never given back, which a library loaded and unloaded
// again and again would feel; the run-time offers this call to free it.
namespace __gnu_cxx { void __freeres(); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        logDebug("DllMain(%x, %x,) DLL_PROCESS_ATTACH", static_cast<unsigned>(reinterpret_cast<uintptr_t>(instance)), 1u);
        DisableThreadLibraryCalls(instance);
        onProcessAttach();
        break;
    case DLL_PROCESS_DETACH:
        logDebug("DllMain(%x, %x,) DLL_PROCESS_DETACH\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(instance)), 0u);
        onProcessDetach();
        // Last use of exceptions in this load: the objects destroyed after
        // this return throw none.
        __gnu_cxx::__freeres();
        // Only an unload while the process goes on needs this; at process
        // exit the threads are gone already.
        if (!reserved) releaseThreadRuntime(instance);
        break;
    default:
        break;
    }
    return TRUE;
}
