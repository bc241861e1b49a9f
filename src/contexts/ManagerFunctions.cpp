// The manager calls: exported so that programs importing them load, but not
// offered by this driver. Each leaves a line in the plain Log.
#include "contexts/ContextApi.h"

#include "frame/Globals.h"
#include "frame/TextUtil.h"

#include <string>

namespace {

// A missing string argument reads "(null)". The W forms write wide text (and
// their ANSI procedure name as wide text); the A forms keep their bytes.
std::wstring text(const char* s) { return s ? toWide(s) : L"(null)"; }
std::wstring text(const wchar_t* s) { return s ? s : L"(null)"; }
const char* ansi(const char* s) { return s ? s : "(null)"; }

template <class Result>
Result notImplemented(Result result = Result()) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return result;
}

} // namespace

extern "C" {

HMGR WINAPI WTMgrOpen(HWND window, UINT msgBase) {
    plainLog.write(L"WTMgrOpen(%p, %u): stub\n", window, msgBase);
    return notImplemented<HMGR>();
}

BOOL WINAPI WTMgrClose(HMGR manager) {
    plainLog.write(L"WTMgrClose(%p): stub\n", manager);
    return notImplemented<BOOL>();
}

BOOL WINAPI WTMgrContextEnum(HMGR manager, FARPROC enumFunc, LPARAM lParam) {
    plainLog.write(L"WTMgrContextEnum(%p, %p, %ld): stub\n", manager, enumFunc, lParam);
    return notImplemented<BOOL>();
}

HWND WINAPI WTMgrContextOwner(HMGR manager, HCTX context) {
    plainLog.write(L"WTMgrContextOwner(%p, %p): stub\n", manager, context);
    return notImplemented<HWND>();
}

HCTX WINAPI WTMgrDefContext(HMGR manager, BOOL system) {
    plainLog.write(L"WTMgrDefContext(%p, %u): stub\n", manager, system);
    return notImplemented<HCTX>();
}

HCTX WINAPI WTMgrDefContextEx(HMGR manager, UINT device, BOOL system) {
    plainLog.write(L"WTMgrDefContextEx(%p, %u, %u): stub\n", manager, device, system);
    return notImplemented<HCTX>();
}

UINT WINAPI WTMgrDeviceConfig(HMGR manager, UINT device, HWND window) {
    plainLog.write(L"WTMgrDeviceConfig(%p, %u, %p): stub\n", manager, device, window);
    return notImplemented<UINT>();
}

BOOL WINAPI WTMgrConfigReplaceExA(HMGR manager, BOOL install, LPSTR module, LPSTR procedure) {
    plainLog.writeAnsi("WTMgrConfigReplaceExA(%p, %u, %s, %s): stub\n", manager, install, ansi(module), ansi(procedure));
    return notImplemented<BOOL>();
}

// The procedure name is ANSI in both forms, as GetProcAddress takes it.
BOOL WINAPI WTMgrConfigReplaceExW(HMGR manager, BOOL install, LPWSTR module, LPSTR procedure) {
    plainLog.write(L"WTMgrConfigReplaceExW(%p, %u, %s, %s): stub\n", manager, install, text(module).c_str(),
                   text(procedure).c_str());
    return notImplemented<BOOL>();
}

HANDLE WINAPI WTMgrPacketHookExA(HMGR manager, int type, LPSTR module, LPSTR procedure) {
    plainLog.writeAnsi("WTMgrPacketHookExA(%p, %d, %s, %s): stub\n", manager, type, ansi(module), ansi(procedure));
    return notImplemented<HANDLE>();
}

HANDLE WINAPI WTMgrPacketHookExW(HMGR manager, int type, LPWSTR module, LPSTR procedure) {
    plainLog.write(L"WTMgrPacketHookExW(%p, %d, %s, %s): stub\n", manager, type, text(module).c_str(),
                   text(procedure).c_str());
    return notImplemented<HANDLE>();
}

BOOL WINAPI WTMgrPacketUnhook(HANDLE hook) {
    plainLog.write(L"WTMgrPacketUnhook(%p): stub\n", hook);
    return notImplemented<BOOL>();
}

LRESULT WINAPI WTMgrPacketHookNext(HANDLE hook, int code, WPARAM wParam, LPARAM lParam) {
    plainLog.write(L"WTMgrPacketHookNext(%p, %d, %lu, %lu): stub\n", hook, code, wParam, lParam);
    return notImplemented<LRESULT>();
}

BOOL WINAPI WTMgrExt(HMGR manager, UINT extension, LPVOID data) {
    plainLog.write(L"WTMgrExt(%p, %u, %p): stub\n", manager, extension, data);
    return notImplemented<BOOL>();
}

BOOL WINAPI WTMgrCsrEnable(HMGR manager, UINT cursor, BOOL enable) {
    plainLog.write(L"WTMgrCsrEnable(%p, %u, %u): stub\n", manager, cursor, enable);
    return notImplemented<BOOL>();
}

BOOL WINAPI WTMgrCsrButtonMap(HMGR manager, UINT cursor, LPBYTE logicalButtons, LPBYTE systemButtons) {
    plainLog.write(L"WTMgrCsrButtonMap(%p, %u, %p, %p): stub\n", manager, cursor, logicalButtons, systemButtons);
    return notImplemented<BOOL>();
}

BOOL WINAPI WTMgrCsrPressureBtnMarks(HMGR manager, UINT cursor, DWORD normalMarks, DWORD tangentMarks) {
    plainLog.write(L"WTMgrCsrPressureBtnMarks(%p, %u, %u, %u): stub\n", manager, cursor, normalMarks, tangentMarks);
    return notImplemented<BOOL>();
}

BOOL WINAPI WTMgrCsrPressureBtnMarksEx(HMGR manager, UINT cursor, UINT* normalMarks, UINT* tangentMarks) {
    plainLog.write(L"WTMgrCsrPressureBtnMarksEx(%p, %u, %p, %p): stub\n", manager, cursor, normalMarks, tangentMarks);
    return notImplemented<BOOL>();
}

BOOL WINAPI WTMgrCsrPressureResponse(HMGR manager, UINT cursor, UINT* normalResponse, UINT* tangentResponse) {
    plainLog.write(L"WTMgrCsrPressureResponse(%p, %u, %p, %p): stub\n", manager, cursor, normalResponse,
                   tangentResponse);
    return notImplemented<BOOL>();
}

BOOL WINAPI WTMgrCsrExt(HMGR manager, UINT cursor, UINT extension, LPVOID data) {
    plainLog.write(L"WTMgrCsrExt(%p, %u, %u, %p): stub\n", manager, cursor, extension, data);
    return notImplemented<BOOL>();
}

LRESULT WINAPI WTMgrPacketHook(HMGR, BOOL, int, FARPROC) { return 0; }

LRESULT WINAPI WTMgrPacketHookDefProc(int, WPARAM, LPARAM, LPVOID) { return 1; }

} // extern "C"
