// The exported Wintab functions on contexts and the manager functions.
#pragma once

#include "frame/Wintab.h"

#include <windows.h>

extern "C" {

// The A and W forms differ in the encoding of the context's name: ANSI code page bytes or UTF-16
// units. The handle is a 32-bit number even in a 64-bit process; null means nothing was opened.
HCTX WINAPI WTOpenA(HWND window, LPLOGCONTEXTA logContext, BOOL enable);
HCTX WINAPI WTOpenW(HWND window, LPLOGCONTEXTW logContext, BOOL enable);
BOOL WINAPI WTClose(HCTX context);
BOOL WINAPI WTEnable(HCTX context, BOOL enable);
// True raises the context to the top of the overlap order, where its number is 0; false sinks it
// to the bottom.
BOOL WINAPI WTOverlap(HCTX context, BOOL toTop);
BOOL WINAPI WTGetA(HCTX context, LPLOGCONTEXTA logContext);
BOOL WINAPI WTGetW(HCTX context, LPLOGCONTEXTW logContext);
BOOL WINAPI WTSetA(HCTX context, LPLOGCONTEXTA logContext);
BOOL WINAPI WTSetW(HCTX context, LPLOGCONTEXTW logContext);
// Also exported as WTExtSet.
BOOL WINAPI WTExtGet(HCTX context, UINT extension, LPVOID data);
// Also exported as WTConfig.
BOOL WINAPI WTSave(HCTX context, LPVOID saveInfo);
HCTX WINAPI WTRestore(HWND window, LPVOID saveInfo, BOOL enable);

HMGR WINAPI WTMgrOpen(HWND window, UINT msgBase);
BOOL WINAPI WTMgrClose(HMGR manager);
// The callback ends the walk early by returning zero. FARPROC hides its real signature, so the
// compiler cannot check it.
BOOL WINAPI WTMgrContextEnum(HMGR manager, FARPROC enumFunc, LPARAM lParam);
HWND WINAPI WTMgrContextOwner(HMGR manager, HCTX context);
HCTX WINAPI WTMgrDefContext(HMGR manager, BOOL system);
HCTX WINAPI WTMgrDefContextEx(HMGR manager, UINT device, BOOL system);
UINT WINAPI WTMgrDeviceConfig(HMGR manager, UINT device, HWND window);
BOOL WINAPI WTMgrConfigReplaceExA(HMGR manager, BOOL install, LPSTR module, LPSTR procedure);
// Only the module name is wide: Windows looks up exported procedures by narrow names.
BOOL WINAPI WTMgrConfigReplaceExW(HMGR manager, BOOL install, LPWSTR module, LPSTR procedure);
HANDLE WINAPI WTMgrPacketHookExA(HMGR manager, int type, LPSTR module, LPSTR procedure);
HANDLE WINAPI WTMgrPacketHookExW(HMGR manager, int type, LPWSTR module, LPSTR procedure);
BOOL WINAPI WTMgrPacketUnhook(HANDLE hook);
// Takes the handle of an Ex hook; a hook set through WTMgrPacketHook passes packets on with
// WTMgrPacketHookDefProc instead.
LRESULT WINAPI WTMgrPacketHookNext(HANDLE hook, int code, WPARAM wParam, LPARAM lParam);
BOOL WINAPI WTMgrExt(HMGR manager, UINT extension, LPVOID data);
BOOL WINAPI WTMgrCsrEnable(HMGR manager, UINT cursor, BOOL enable);
BOOL WINAPI WTMgrCsrButtonMap(HMGR manager, UINT cursor, LPBYTE logicalButtons, LPBYTE systemButtons);
// Each DWORD packs two 16-bit marks; the Ex form takes them as separate UINTs.
BOOL WINAPI WTMgrCsrPressureBtnMarks(HMGR manager, UINT cursor, DWORD normalMarks, DWORD tangentMarks);
BOOL WINAPI WTMgrCsrPressureBtnMarksEx(HMGR manager, UINT cursor, UINT* normalMarks, UINT* tangentMarks);
BOOL WINAPI WTMgrCsrPressureResponse(HMGR manager, UINT cursor, UINT* normalResponse, UINT* tangentResponse);
BOOL WINAPI WTMgrCsrExt(HMGR manager, UINT cursor, UINT extension, LPVOID data);
LRESULT WINAPI WTMgrPacketHook(HMGR manager, BOOL install, int type, FARPROC procedure);
LRESULT WINAPI WTMgrPacketHookDefProc(int code, WPARAM wParam, LPARAM lParam, LPVOID next);

}
