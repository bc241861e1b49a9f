// The manager calls: exported so that programs importing them load, but not
// offered by this driver. Each leaves a line in the plain Log.
#include "contexts/ContextApi.h"

#include "diag/ExportBoundary.h"
#include "diag/Log.h"
#include "frame/TextUtil.h"

#include <string>

namespace {

// A missing string argument reads "(null)". The W forms write wide text (and
// their ANSI procedure name as wide text); the A forms keep their bytes.
std::wstring text(const char* s) { return s ? toWide(s) : L"(null)"; }
// The result is a string of its own, so a caller's c_str() stays valid until the end of the full
// expression, which covers the whole log call.
std::wstring text(const wchar_t* s) { return s ? s : L"(null)"; }
// Hands back the caller's own pointer or a literal; nothing is copied, so there is no lifetime to
// manage.
const char* ansi(const char* s) { return s ? s : "(null)"; }

// Writes the call's line, then fails as not implemented.
template <class Result, class WriteLine>
Result stub(const char* exportName, WriteLine&& writeLine) {
    // Result() is the zero value of the return type: null for a handle, FALSE for a BOOL, 0 for a
    // UINT or LRESULT. The same value goes to the boundary and comes back from the body.
    return WT::exportBoundary(exportName, Result(), [&] {
        writeLine();
        // Set after the line is written, because system calls made while logging could replace the
        // thread's last-error value.
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return Result();
    });
}

} // namespace

extern "C" {

// The null result means that a program gets no manager handle from here to pass to the calls
// below.
HMGR WINAPI WTMgrOpen(HWND window, UINT msgBase) {
    return stub<HMGR>("WTMgrOpen", [&] { plainLog.write(L"WTMgrOpen(%p, %u): stub\n", window, msgBase); });
}

// The handle is only printed, never looked up, so any value, null included, gives the same FALSE.
BOOL WINAPI WTMgrClose(HMGR manager) {
    return stub<BOOL>("WTMgrClose", [&] { plainLog.write(L"WTMgrClose(%p): stub\n", manager); });
}

// enumFunc is printed as an address and never called, so the caller's callback sees no contexts.
BOOL WINAPI WTMgrContextEnum(HMGR manager, FARPROC enumFunc, LPARAM lParam) {
    return stub<BOOL>("WTMgrContextEnum",
                      [&] { plainLog.write(L"WTMgrContextEnum(%p, %p, %ld): stub\n", manager, enumFunc, lParam); });
}

// Answers null even for a context that is open; the context table is not consulted.
HWND WINAPI WTMgrContextOwner(HMGR manager, HCTX context) {
    return stub<HWND>("WTMgrContextOwner",
                      [&] { plainLog.write(L"WTMgrContextOwner(%p, %p): stub\n", manager, context); });
}

// The null context leaves the caller nothing to read or change as a default.
HCTX WINAPI WTMgrDefContext(HMGR manager, BOOL system) {
    return stub<HCTX>("WTMgrDefContext", [&] { plainLog.write(L"WTMgrDefContext(%p, %u): stub\n", manager, system); });
}

// The device number is not checked against any range; it only appears in the line.
HCTX WINAPI WTMgrDefContextEx(HMGR manager, UINT device, BOOL system) {
    return stub<HCTX>("WTMgrDefContextEx",
                      [&] { plainLog.write(L"WTMgrDefContextEx(%p, %u, %u): stub\n", manager, device, system); });
}

// Returns 0 at once and shows no dialog on the given window.
UINT WINAPI WTMgrDeviceConfig(HMGR manager, UINT device, HWND window) {
    return stub<UINT>("WTMgrDeviceConfig",
                      [&] { plainLog.write(L"WTMgrDeviceConfig(%p, %u, %p): stub\n", manager, device, window); });
}

// Both names are ANSI here, so the line goes through writeAnsi and neither name is converted.
BOOL WINAPI WTMgrConfigReplaceExA(HMGR manager, BOOL install, LPSTR module, LPSTR procedure) {
    return stub<BOOL>("WTMgrConfigReplaceExA", [&] {
        plainLog.writeAnsi("WTMgrConfigReplaceExA(%p, %u, %s, %s): stub\n", manager, install, ansi(module),
                           ansi(procedure));
    });
}

// The procedure name is ANSI in both forms, as GetProcAddress takes it.
BOOL WINAPI WTMgrConfigReplaceExW(HMGR manager, BOOL install, LPWSTR module, LPSTR procedure) {
    // The module name is already wide and the procedure name is widened, each by its own overload
    // of text(). Both temporaries last until write returns.
    return stub<BOOL>("WTMgrConfigReplaceExW", [&] {
        plainLog.write(L"WTMgrConfigReplaceExW(%p, %u, %s, %s): stub\n", manager, install, text(module).c_str(),
                       text(procedure).c_str());
    });
}

// Null tells the caller that no hook was installed; the module is not loaded and the procedure not
// looked up.
HANDLE WINAPI WTMgrPacketHookExA(HMGR manager, int type, LPSTR module, LPSTR procedure) {
    return stub<HANDLE>("WTMgrPacketHookExA", [&] {
        plainLog.writeAnsi("WTMgrPacketHookExA(%p, %d, %s, %s): stub\n", manager, type, ansi(module), ansi(procedure));
    });
}

// Differs from the A form only in the module's type and the wide line; the procedure name still
// arrives as ANSI and is widened for it.
HANDLE WINAPI WTMgrPacketHookExW(HMGR manager, int type, LPWSTR module, LPSTR procedure) {
    return stub<HANDLE>("WTMgrPacketHookExW", [&] {
        plainLog.write(L"WTMgrPacketHookExW(%p, %d, %s, %s): stub\n", manager, type, text(module).c_str(),
                       text(procedure).c_str());
    });
}

// Fails for any value, which fits the hook calls above: they never give out a handle to remove.
BOOL WINAPI WTMgrPacketUnhook(HANDLE hook) {
    return stub<BOOL>("WTMgrPacketUnhook", [&] { plainLog.write(L"WTMgrPacketUnhook(%p): stub\n", hook); });
}

// Unlike the two old hook calls at the end, this one writes its line and sets the error before it
// returns 0.
LRESULT WINAPI WTMgrPacketHookNext(HANDLE hook, int code, WPARAM wParam, LPARAM lParam) {
    return stub<LRESULT>("WTMgrPacketHookNext", [&] {
        plainLog.write(L"WTMgrPacketHookNext(%p, %d, %lu, %lu): stub\n", hook, code, wParam, lParam);
    });
}

// data is printed as an address only, so the caller's buffer is neither read nor filled.
BOOL WINAPI WTMgrExt(HMGR manager, UINT extension, LPVOID data) {
    return stub<BOOL>("WTMgrExt", [&] { plainLog.write(L"WTMgrExt(%p, %u, %p): stub\n", manager, extension, data); });
}

// The cursor's state stays as it was, whichever way enable points.
BOOL WINAPI WTMgrCsrEnable(HMGR manager, UINT cursor, BOOL enable) {
    return stub<BOOL>("WTMgrCsrEnable",
                      [&] { plainLog.write(L"WTMgrCsrEnable(%p, %u, %u): stub\n", manager, cursor, enable); });
}

// Neither button map is dereferenced, so null or short arrays do no harm here.
BOOL WINAPI WTMgrCsrButtonMap(HMGR manager, UINT cursor, LPBYTE logicalButtons, LPBYTE systemButtons) {
    return stub<BOOL>("WTMgrCsrButtonMap", [&] {
        plainLog.write(L"WTMgrCsrButtonMap(%p, %u, %p, %p): stub\n", manager, cursor, logicalButtons, systemButtons);
    });
}

// The marks come by value and are printed as numbers; the Ex form below takes pointers and prints
// addresses.
BOOL WINAPI WTMgrCsrPressureBtnMarks(HMGR manager, UINT cursor, DWORD normalMarks, DWORD tangentMarks) {
    return stub<BOOL>("WTMgrCsrPressureBtnMarks", [&] {
        plainLog.write(L"WTMgrCsrPressureBtnMarks(%p, %u, %u, %u): stub\n", manager, cursor, normalMarks, tangentMarks);
    });
}

// The mark arrays are not read, so a null pointer is accepted like any other.
BOOL WINAPI WTMgrCsrPressureBtnMarksEx(HMGR manager, UINT cursor, UINT* normalMarks, UINT* tangentMarks) {
    return stub<BOOL>("WTMgrCsrPressureBtnMarksEx", [&] {
        plainLog.write(L"WTMgrCsrPressureBtnMarksEx(%p, %u, %p, %p): stub\n", manager, cursor, normalMarks,
                       tangentMarks);
    });
}

// As with the marks, both response curves are logged by address and their contents left alone.
BOOL WINAPI WTMgrCsrPressureResponse(HMGR manager, UINT cursor, UINT* normalResponse, UINT* tangentResponse) {
    return stub<BOOL>("WTMgrCsrPressureResponse", [&] {
        plainLog.write(L"WTMgrCsrPressureResponse(%p, %u, %p, %p): stub\n", manager, cursor, normalResponse,
                       tangentResponse);
    });
}

// The per-cursor form of WTMgrExt, with the same treatment of data: untouched, whatever the
// extension.
BOOL WINAPI WTMgrCsrExt(HMGR manager, UINT cursor, UINT extension, LPVOID data) {
    return stub<BOOL>("WTMgrCsrExt", [&] {
        plainLog.write(L"WTMgrCsrExt(%p, %u, %u, %p): stub\n", manager, cursor, extension, data);
    });
}

// The two old hook calls answer at once: no line, no error.
LRESULT WINAPI WTMgrPacketHook(HMGR, BOOL, int, FARPROC) { return 0; }

// The one call here with a non-zero result. The unnamed parameters must stay: under WINAPI in a
// 32-bit build the callee removes its arguments, so a changed list would unbalance the caller's
// stack.
LRESULT WINAPI WTMgrPacketHookDefProc(int, WPARAM, LPARAM, LPVOID) { return 1; }

} // extern "C"
