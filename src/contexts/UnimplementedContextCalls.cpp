// Context calls this driver does not offer: extensions, saved contexts and
// the configuration dialog.
#include "contexts/AnsiContext.h"
#include "contexts/ContextApi.h"

#include "diag/ExportBoundary.h"
#include "diag/LogCalls.h"

static BOOL extGet(HCTX context, UINT, LPVOID data) {
    logDebug("WTExtGet(%x, %x)", handleOf(context), static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

static BOOL save(HCTX, LPVOID) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

static HCTX restore(HWND, LPVOID, BOOL) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
}

// The exports, each its body behind the boundary.
extern "C" {

BOOL WINAPI WTExtGet(HCTX context, UINT extension, LPVOID data) {
    return WT::exportBoundary("WTExtGet", FALSE, [&] { return extGet(context, extension, data); });
}

BOOL WINAPI WTSave(HCTX context, LPVOID saveInfo) {
    return WT::exportBoundary("WTSave", FALSE, [&] { return save(context, saveInfo); });
}

HCTX WINAPI WTRestore(HWND window, LPVOID saveInfo, BOOL enable) {
    return WT::exportBoundary("WTRestore", nullptr, [&] { return restore(window, saveInfo, enable); });
}

} // extern "C"
