// Context calls this driver does not offer: extensions, saved contexts and
// the configuration dialog.
#include "contexts/AnsiContext.h"
#include "contexts/ContextApi.h"

#include "diag/LogCalls.h"

extern "C" BOOL WINAPI WTExtGet(HCTX context, UINT, LPVOID data) {
    logDebug("WTExtGet(%x, %x)", handleOf(context), static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

extern "C" BOOL WINAPI WTSave(HCTX, LPVOID) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

extern "C" HCTX WINAPI WTRestore(HWND, LPVOID, BOOL) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
}
