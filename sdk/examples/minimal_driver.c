/*
 * minimal_driver.c: the driver side of wintab32.dll in its smallest form.
 * It describes a tablet, waits for an application's digitizing context in
 * the foreground window, hands over one stroke of pen reports, ends it as
 * the pen leaves, and says the tablet is gone.
 *
 *   minimal_driver.exe [REPORTS]        (default 50)
 *
 * Prints "driver: REPORTS reports, STORED stored, DROPPED dropped"; exit 0
 * when every report was stored. Licence: MIT (see include/wintab32_driver.h).
 *
 * Build from the SDK folder, e.g. for 64-bit Windows:
 *   x86_64-w64-mingw32-gcc -Iinclude examples/minimal_driver.c -Llib/x64 -lwintab32 -o minimal_driver.exe
 *   cl /Iinclude examples\minimal_driver.c lib\x64\wintab32.lib
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wintab32_driver.h"

/* The driver's records: they must outlive every call into the library. */
static TabletInfo tablet;
static DriverCursorState cursor;

static void describeTablet(void) {
    memset(&tablet, 0, sizeof tablet);
    tablet.deviceId = 1;        /* the [dev.1] section of the settings file, if any */
    tablet.maxX = 21600;        /* tablet units */
    tablet.maxY = 13500;
    tablet.maxPressure = 8191;
    tablet.reportRate = 200;    /* reports per second */
    memset(&cursor, 0, sizeof cursor);
    cursor.cursorNumber = 1;    /* the stylus */
}

/* Up to five seconds for an application to put its context in front. */
static BOOL waitForContext(void) {
    int tries;
    for (tries = 0; tries < 100; ++tries) {
        if (qx_wintab_IsControlCursor()) return TRUE;
        Sleep(50);
    }
    return FALSE;
}

/* One report of a stroke from left to right: pressure rises, then falls. */
static PenReport strokePoint(int i, int count) {
    PenReport report;
    const int half = count / 2;
    const int rise = i < half ? i : count - 1 - i;
    memset(&report, 0, sizeof report);
    report.x = 2000u + (uint32_t)i * (17600u / (uint32_t)count);
    report.y = 6000u + (uint32_t)i * 20u;
    report.pressure = 400u + (uint32_t)rise * (7000u / (uint32_t)(half + 1));
    report.tiltX = 10;
    report.tiltY = -5;
    report.buttons = 1; /* the tip is down while the pen presses */
    return report;
}

int main(int argc, char** argv) {
    const int count = argc > 1 ? atoi(argv[1]) : 50;
    int i, stored = 0, dropped = 0;
    if (count < 1 || count > 100000) {
        fprintf(stderr, "driver: REPORTS must be 1..100000\n");
        return 2;
    }
    describeTablet();
    if (!qx_wintab_Init(&tablet, &cursor)) {
        fprintf(stderr, "driver: qx_wintab_Init failed (error %lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    if (!waitForContext()) fprintf(stderr, "driver: no digitizing context in the foreground window\n");

    /* All calls from this one thread, at the tablet's pace. */
    for (i = 0; i < count; ++i) {
        PenReport report = strokePoint(i, count);
        switch (qx_wintab_Put(&report)) {
        case QX_WINTAB_PUT_DROPPED: ++dropped; break;
        case QX_WINTAB_PUT_SYSTEM: /* a real driver moves the pointer here (SetCursorPos) */
        case QX_WINTAB_PUT_DIGITIZING: ++stored; break;
        }
        Sleep(1000 / tablet.reportRate);
    }
    /* The pen has left: a last packet with pressure 0, then WT_PROXIMITY (leaving). */
    qx_wintab_OnTimeout(GetTickCount());
    /* The tablet is unplugged (qx_wintab_SetTabletInfo when it comes back). */
    qx_wintab_Uninit();

    printf("driver: %d reports, %d stored, %d dropped\n", count, stored, dropped);
    return dropped == 0 ? 0 : 1;
}
