/*
 * wintab32_driver.h: the interface of wintab32.dll for the tablet driver's
 * process: the seven qx_wintab_* exports and the three records that cross
 * them. For C and C++, 32-bit and 64-bit Windows.
 *
 * Licence: MIT. Copyright (c) Vorna Tablet.
 * Permission is hereby granted, free of charge, to any person obtaining a
 * copy of this file, to deal in it without restriction, including without
 * limitation the rights to use, copy, modify, merge, publish, distribute,
 * sublicense, and/or sell copies of it, and to permit persons to whom it is
 * furnished to do so, subject to the condition that this notice is included
 * in all copies. THE FILE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND.
 *
 * The records are little-endian and the same in both widths. See
 * docs/driver-guide.md for the order of the calls and what they promise.
 * Define WINTAB32_DRIVER_NO_PROTOTYPES to get the records and the pointer
 * types only, for a driver that loads the library with GetProcAddress.
 */
#ifndef WINTAB32_DRIVER_H
#define WINTAB32_DRIVER_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include "wintab32_version.h"

#if defined(__cplusplus)
#define WINTAB32_STATIC_ASSERT(condition, text) static_assert(condition, text)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define WINTAB32_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#else
#define WINTAB32_STATIC_ASSERT_JOIN2(a, b) a##b
#define WINTAB32_STATIC_ASSERT_JOIN(a, b) WINTAB32_STATIC_ASSERT_JOIN2(a, b)
#define WINTAB32_STATIC_ASSERT(condition, text) \
    typedef char WINTAB32_STATIC_ASSERT_JOIN(wintab32_static_assert_, __LINE__)[(condition) ? 1 : -1]
#endif

/* One pen report, handed to qx_wintab_Put. */
typedef struct PenReport {
    uint32_t x;         /* tablet units, 0..TabletInfo.maxX */
    uint32_t y;         /* tablet units, 0..TabletInfo.maxY, 0 at the top */
    uint32_t carried8;  /* the driver's own: passed along, never in a packet */
    uint32_t carried12; /* the driver's own: passed along, never in a packet */
    uint32_t pressure;  /* 0..TabletInfo.maxPressure; 0: the pen does not touch */
    int8_t tiltX;       /* degrees */
    int8_t tiltY;       /* degrees */
    uint8_t buttons;    /* bit n: button n is down */
    uint8_t reserved;   /* 0 */
} PenReport;

WINTAB32_STATIC_ASSERT(sizeof(PenReport) == 24, "PenReport is 24 bytes");
WINTAB32_STATIC_ASSERT(offsetof(PenReport, x) == 0, "PenReport.x");
WINTAB32_STATIC_ASSERT(offsetof(PenReport, y) == 4, "PenReport.y");
WINTAB32_STATIC_ASSERT(offsetof(PenReport, carried8) == 8, "PenReport.carried8");
WINTAB32_STATIC_ASSERT(offsetof(PenReport, carried12) == 12, "PenReport.carried12");
WINTAB32_STATIC_ASSERT(offsetof(PenReport, pressure) == 16, "PenReport.pressure");
WINTAB32_STATIC_ASSERT(offsetof(PenReport, tiltX) == 20, "PenReport.tiltX");
WINTAB32_STATIC_ASSERT(offsetof(PenReport, tiltY) == 21, "PenReport.tiltY");
WINTAB32_STATIC_ASSERT(offsetof(PenReport, buttons) == 22, "PenReport.buttons");
WINTAB32_STATIC_ASSERT(offsetof(PenReport, reserved) == 23, "PenReport.reserved");

/* The tablet description (55 words), handed to qx_wintab_Init and
 * qx_wintab_SetTabletInfo. The library reads the six named fields; the
 * others are the driver's, copied along unread. */
typedef struct TabletInfo {
    uint32_t deviceId;     /* the tablet model: picks the [dev.<deviceId>] settings; 0: no tablet */
    uint8_t unread4[4];
    uint32_t maxX;         /* the largest x of a report */
    uint32_t maxY;         /* the largest y of a report */
    uint16_t maxPressure;  /* the largest pressure of a report */
    uint8_t unread18[2];
    uint16_t reportRate;   /* reports per second */
    uint8_t unread22[3];
    uint8_t debugOutput;   /* 1: programs that start later write their plain Log file */
    uint8_t unread26[194];
} TabletInfo;

WINTAB32_STATIC_ASSERT(sizeof(TabletInfo) == 220, "TabletInfo is 220 bytes");
WINTAB32_STATIC_ASSERT(offsetof(TabletInfo, deviceId) == 0, "TabletInfo.deviceId");
WINTAB32_STATIC_ASSERT(offsetof(TabletInfo, maxX) == 8, "TabletInfo.maxX");
WINTAB32_STATIC_ASSERT(offsetof(TabletInfo, maxY) == 12, "TabletInfo.maxY");
WINTAB32_STATIC_ASSERT(offsetof(TabletInfo, maxPressure) == 16, "TabletInfo.maxPressure");
WINTAB32_STATIC_ASSERT(offsetof(TabletInfo, reportRate) == 20, "TabletInfo.reportRate");
WINTAB32_STATIC_ASSERT(offsetof(TabletInfo, debugOutput) == 25, "TabletInfo.debugOutput");

/* The driver's cursor record, given to qx_wintab_Init by address. It must
 * stay valid as long as the driver calls the library: the library reads
 * cursorNumber anew for every packet (the packet's pkCursor) and nothing
 * else of it. */
typedef struct DriverCursorState {
    uint8_t driverOwned0[52];
    uint32_t cursorNumber; /* 0..11, the index of WTI_CURSORS; 1: the stylus */
    uint8_t driverOwned56[8];
} DriverCursorState;

WINTAB32_STATIC_ASSERT(sizeof(DriverCursorState) == 64, "DriverCursorState is 64 bytes");
WINTAB32_STATIC_ASSERT(offsetof(DriverCursorState, cursorNumber) == 52, "DriverCursorState.cursorNumber");

/* What qx_wintab_Put answers. */
#define QX_WINTAB_PUT_DROPPED 0    /* no context in the foreground window: nothing stored */
#define QX_WINTAB_PUT_SYSTEM 1     /* stored for a system (or pen) context: the driver moves the pointer */
#define QX_WINTAB_PUT_DIGITIZING 2 /* stored for a digitizing context: the pointer is left alone */

/* The exports, ordinals 10001..10007, in the Windows standard calling
 * convention (WINAPI, which is __stdcall in 32-bit code). */
typedef BOOL(WINAPI* QX_WINTAB_INIT_PROC)(const TabletInfo* info, const DriverCursorState* cursorState);
typedef void(WINAPI* QX_WINTAB_UNINIT_PROC)(void);
typedef void(WINAPI* QX_WINTAB_SETTABLETINFO_PROC)(const TabletInfo* info);
typedef void(WINAPI* QX_WINTAB_SETDEBUGOUT_PROC)(DWORD flag);
typedef BOOL(WINAPI* QX_WINTAB_ISCONTROLCURSOR_PROC)(void);
typedef int(WINAPI* QX_WINTAB_PUT_PROC)(const PenReport* report);
typedef void(WINAPI* QX_WINTAB_ONTIMEOUT_PROC)(DWORD time);

#ifndef WINTAB32_DRIVER_NO_PROTOTYPES
#ifdef __cplusplus
extern "C" {
#endif
/* Describes the tablet and takes the cursor record; 1, or 0 with last error
 * 87 when an address is null. */
BOOL WINAPI qx_wintab_Init(const TabletInfo* info, const DriverCursorState* cursorState);
/* The tablet is gone: ends a stroke in progress (as qx_wintab_OnTimeout) and
 * marks the description as no tablet. */
void WINAPI qx_wintab_Uninit(void);
/* A new description (a tablet plugged in again); the cursor record stays. */
void WINAPI qx_wintab_SetTabletInfo(const TabletInfo* info);
/* flag not 0: programs that load the library from now on write their plain Log file. */
void WINAPI qx_wintab_SetDebugOut(DWORD flag);
/* 1 when the foreground window's context is a digitizing one. */
BOOL WINAPI qx_wintab_IsControlCursor(void);
/* One pen report: QX_WINTAB_PUT_DROPPED, _SYSTEM or _DIGITIZING. */
int WINAPI qx_wintab_Put(const PenReport* report);
/* The pen has left: stores the last report again with pressure 0 and posts
 * the leaving WT_PROXIMITY; nothing when no stroke is in progress. The
 * argument is not used. */
void WINAPI qx_wintab_OnTimeout(DWORD time);
#ifdef __cplusplus
}
#endif
#endif

#endif
