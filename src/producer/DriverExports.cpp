// The seven exports the driver process calls.
#include "frame/Globals.h"

#include <windows.h>

// Placeholders until the producer lands: every call reports "not implemented".
extern "C" {

BOOL WINAPI qx_wintab_Init(void*, void*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return FALSE; }
void WINAPI qx_wintab_Uninit() {}
void WINAPI qx_wintab_SetTabletInfo(void*) {}
void WINAPI qx_wintab_SetDebugOut(DWORD) {}
BOOL WINAPI qx_wintab_IsControlCursor() { return FALSE; }
int WINAPI qx_wintab_Put(void*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
void WINAPI qx_wintab_OnTimeout(DWORD) {}

}
