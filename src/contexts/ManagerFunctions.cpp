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
std::wstring text(const wchar_t* s) { return s ? s : L"(null)"; }
const char* ansi(const char* s) { return s ? s : "(null)"; }

template <class Result>
Result notImplemented(Result result = Result()) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return result;
}

} // namespace

extern "C" {

static HMGR mgrOpen(HWND window, UINT msgBase) {
    plainLog.write(L"WTMgrOpen(%p, %u): stub\n", window, msgBase);
    return notImplemented<HMGR>();
}

static BOOL mgrClose(HMGR manager) {
    plainLog.write(L"WTMgrClose(%p): stub\n", manager);
    return notImplemented<BOOL>();
}

static BOOL mgrContextEnum(HMGR manager, FARPROC enumFunc, LPARAM lParam) {
    plainLog.write(L"WTMgrContextEnum(%p, %p, %ld): stub\n", manager, enumFunc, lParam);
    return notImplemented<BOOL>();
}

static HWND mgrContextOwner(HMGR manager, HCTX context) {
    plainLog.write(L"WTMgrContextOwner(%p, %p): stub\n", manager, context);
    return notImplemented<HWND>();
}

static HCTX mgrDefContext(HMGR manager, BOOL system) {
    plainLog.write(L"WTMgrDefContext(%p, %u): stub\n", manager, system);
    return notImplemented<HCTX>();
}

static HCTX mgrDefContextEx(HMGR manager, UINT device, BOOL system) {
    plainLog.write(L"WTMgrDefContextEx(%p, %u, %u): stub\n", manager, device, system);
    return notImplemented<HCTX>();
}

static UINT mgrDeviceConfig(HMGR manager, UINT device, HWND window) {
    plainLog.write(L"WTMgrDeviceConfig(%p, %u, %p): stub\n", manager, device, window);
    return notImplemented<UINT>();
}

static BOOL mgrConfigReplaceExA(HMGR manager, BOOL install, LPSTR module, LPSTR procedure) {
    plainLog.writeAnsi("WTMgrConfigReplaceExA(%p, %u, %s, %s): stub\n", manager, install, ansi(module), ansi(procedure));
    return notImplemented<BOOL>();
}

// The procedure name is ANSI in both forms, as GetProcAddress takes it.
static BOOL mgrConfigReplaceExW(HMGR manager, BOOL install, LPWSTR module, LPSTR procedure) {
    plainLog.write(L"WTMgrConfigReplaceExW(%p, %u, %s, %s): stub\n", manager, install, text(module).c_str(),
                   text(procedure).c_str());
    return notImplemented<BOOL>();
}

static HANDLE mgrPacketHookExA(HMGR manager, int type, LPSTR module, LPSTR procedure) {
    plainLog.writeAnsi("WTMgrPacketHookExA(%p, %d, %s, %s): stub\n", manager, type, ansi(module), ansi(procedure));
    return notImplemented<HANDLE>();
}

static HANDLE mgrPacketHookExW(HMGR manager, int type, LPWSTR module, LPSTR procedure) {
    plainLog.write(L"WTMgrPacketHookExW(%p, %d, %s, %s): stub\n", manager, type, text(module).c_str(),
                   text(procedure).c_str());
    return notImplemented<HANDLE>();
}

static BOOL mgrPacketUnhook(HANDLE hook) {
    plainLog.write(L"WTMgrPacketUnhook(%p): stub\n", hook);
    return notImplemented<BOOL>();
}

static LRESULT mgrPacketHookNext(HANDLE hook, int code, WPARAM wParam, LPARAM lParam) {
    plainLog.write(L"WTMgrPacketHookNext(%p, %d, %lu, %lu): stub\n", hook, code, wParam, lParam);
    return notImplemented<LRESULT>();
}

static BOOL mgrExt(HMGR manager, UINT extension, LPVOID data) {
    plainLog.write(L"WTMgrExt(%p, %u, %p): stub\n", manager, extension, data);
    return notImplemented<BOOL>();
}

static BOOL mgrCsrEnable(HMGR manager, UINT cursor, BOOL enable) {
    plainLog.write(L"WTMgrCsrEnable(%p, %u, %u): stub\n", manager, cursor, enable);
    return notImplemented<BOOL>();
}

static BOOL mgrCsrButtonMap(HMGR manager, UINT cursor, LPBYTE logicalButtons, LPBYTE systemButtons) {
    plainLog.write(L"WTMgrCsrButtonMap(%p, %u, %p, %p): stub\n", manager, cursor, logicalButtons, systemButtons);
    return notImplemented<BOOL>();
}

static BOOL mgrCsrPressureBtnMarks(HMGR manager, UINT cursor, DWORD normalMarks, DWORD tangentMarks) {
    plainLog.write(L"WTMgrCsrPressureBtnMarks(%p, %u, %u, %u): stub\n", manager, cursor, normalMarks, tangentMarks);
    return notImplemented<BOOL>();
}

static BOOL mgrCsrPressureBtnMarksEx(HMGR manager, UINT cursor, UINT* normalMarks, UINT* tangentMarks) {
    plainLog.write(L"WTMgrCsrPressureBtnMarksEx(%p, %u, %p, %p): stub\n", manager, cursor, normalMarks, tangentMarks);
    return notImplemented<BOOL>();
}

static BOOL mgrCsrPressureResponse(HMGR manager, UINT cursor, UINT* normalResponse, UINT* tangentResponse) {
    plainLog.write(L"WTMgrCsrPressureResponse(%p, %u, %p, %p): stub\n", manager, cursor, normalResponse,
                   tangentResponse);
    return notImplemented<BOOL>();
}

static BOOL mgrCsrExt(HMGR manager, UINT cursor, UINT extension, LPVOID data) {
    plainLog.write(L"WTMgrCsrExt(%p, %u, %u, %p): stub\n", manager, cursor, extension, data);
    return notImplemented<BOOL>();
}

static LRESULT mgrPacketHook(HMGR, BOOL, int, FARPROC) { return 0; }

static LRESULT mgrPacketHookDefProc(int, WPARAM, LPARAM, LPVOID) { return 1; }


HMGR WINAPI WTMgrOpen(HWND window, UINT msgBase) {
    return WT::exportBoundary("WTMgrOpen", nullptr, [&] { return mgrOpen(window, msgBase); });
}

BOOL WINAPI WTMgrClose(HMGR manager) {
    return WT::exportBoundary("WTMgrClose", FALSE, [&] { return mgrClose(manager); });
}

BOOL WINAPI WTMgrContextEnum(HMGR manager, FARPROC enumFunc, LPARAM lParam) {
    return WT::exportBoundary("WTMgrContextEnum", FALSE, [&] { return mgrContextEnum(manager, enumFunc, lParam); });
}

HWND WINAPI WTMgrContextOwner(HMGR manager, HCTX context) {
    return WT::exportBoundary("WTMgrContextOwner", nullptr, [&] { return mgrContextOwner(manager, context); });
}

HCTX WINAPI WTMgrDefContext(HMGR manager, BOOL system) {
    return WT::exportBoundary("WTMgrDefContext", nullptr, [&] { return mgrDefContext(manager, system); });
}

HCTX WINAPI WTMgrDefContextEx(HMGR manager, UINT device, BOOL system) {
    return WT::exportBoundary("WTMgrDefContextEx", nullptr, [&] { return mgrDefContextEx(manager, device, system); });
}

UINT WINAPI WTMgrDeviceConfig(HMGR manager, UINT device, HWND window) {
    return WT::exportBoundary("WTMgrDeviceConfig", 0, [&] { return mgrDeviceConfig(manager, device, window); });
}

BOOL WINAPI WTMgrConfigReplaceExA(HMGR manager, BOOL install, LPSTR module, LPSTR procedure) {
    return WT::exportBoundary("WTMgrConfigReplaceExA", FALSE,
                              [&] { return mgrConfigReplaceExA(manager, install, module, procedure); });
}

BOOL WINAPI WTMgrConfigReplaceExW(HMGR manager, BOOL install, LPWSTR module, LPSTR procedure) {
    return WT::exportBoundary("WTMgrConfigReplaceExW", FALSE,
                              [&] { return mgrConfigReplaceExW(manager, install, module, procedure); });
}

HANDLE WINAPI WTMgrPacketHookExA(HMGR manager, int type, LPSTR module, LPSTR procedure) {
    return WT::exportBoundary("WTMgrPacketHookExA", nullptr,
                              [&] { return mgrPacketHookExA(manager, type, module, procedure); });
}

HANDLE WINAPI WTMgrPacketHookExW(HMGR manager, int type, LPWSTR module, LPSTR procedure) {
    return WT::exportBoundary("WTMgrPacketHookExW", nullptr,
                              [&] { return mgrPacketHookExW(manager, type, module, procedure); });
}

BOOL WINAPI WTMgrPacketUnhook(HANDLE hook) {
    return WT::exportBoundary("WTMgrPacketUnhook", FALSE, [&] { return mgrPacketUnhook(hook); });
}

LRESULT WINAPI WTMgrPacketHookNext(HANDLE hook, int code, WPARAM wParam, LPARAM lParam) {
    return WT::exportBoundary("WTMgrPacketHookNext", 0, [&] { return mgrPacketHookNext(hook, code, wParam, lParam); });
}

BOOL WINAPI WTMgrExt(HMGR manager, UINT extension, LPVOID data) {
    return WT::exportBoundary("WTMgrExt", FALSE, [&] { return mgrExt(manager, extension, data); });
}

BOOL WINAPI WTMgrCsrEnable(HMGR manager, UINT cursor, BOOL enable) {
    return WT::exportBoundary("WTMgrCsrEnable", FALSE, [&] { return mgrCsrEnable(manager, cursor, enable); });
}

BOOL WINAPI WTMgrCsrButtonMap(HMGR manager, UINT cursor, LPBYTE logicalButtons, LPBYTE systemButtons) {
    return WT::exportBoundary("WTMgrCsrButtonMap", FALSE,
                              [&] { return mgrCsrButtonMap(manager, cursor, logicalButtons, systemButtons); });
}

BOOL WINAPI WTMgrCsrPressureBtnMarks(HMGR manager, UINT cursor, DWORD normalMarks, DWORD tangentMarks) {
    return WT::exportBoundary("WTMgrCsrPressureBtnMarks", FALSE,
                              [&] { return mgrCsrPressureBtnMarks(manager, cursor, normalMarks, tangentMarks); });
}

BOOL WINAPI WTMgrCsrPressureBtnMarksEx(HMGR manager, UINT cursor, UINT* normalMarks, UINT* tangentMarks) {
    return WT::exportBoundary("WTMgrCsrPressureBtnMarksEx", FALSE,
                              [&] { return mgrCsrPressureBtnMarksEx(manager, cursor, normalMarks, tangentMarks); });
}

BOOL WINAPI WTMgrCsrPressureResponse(HMGR manager, UINT cursor, UINT* normalResponse, UINT* tangentResponse) {
    return WT::exportBoundary("WTMgrCsrPressureResponse", FALSE,
                              [&] { return mgrCsrPressureResponse(manager, cursor, normalResponse, tangentResponse); });
}

BOOL WINAPI WTMgrCsrExt(HMGR manager, UINT cursor, UINT extension, LPVOID data) {
    return WT::exportBoundary("WTMgrCsrExt", FALSE, [&] { return mgrCsrExt(manager, cursor, extension, data); });
}

LRESULT WINAPI WTMgrPacketHook(HMGR manager, BOOL install, int type, FARPROC procedure) {
    return WT::exportBoundary("WTMgrPacketHook", 0, [&] { return mgrPacketHook(manager, install, type, procedure); });
}

LRESULT WINAPI WTMgrPacketHookDefProc(int code, WPARAM wParam, LPARAM lParam, LPVOID next) {
    return WT::exportBoundary("WTMgrPacketHookDefProc", 0,
                              [&] { return mgrPacketHookDefProc(code, wParam, lParam, next); });
}

} // extern "C"
