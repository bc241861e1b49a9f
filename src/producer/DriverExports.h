// The seven exports the driver process calls.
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
