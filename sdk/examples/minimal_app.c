/*
 * minimal_app.c: a Wintab application in its smallest form. It opens a
 * digitizing context in its window, brings the window to the foreground (the
 * pen goes to the context of the foreground window), reads every packet on
 * WT_PACKET with WTPacket and ends when the pen leaves (or after 30 s).
 *
 * Prints "ready" once the context is open, and at the end "app: PACKETS
 * packets, MISSED missed"; exit 0 when it read a packet and missed none.
 * Licence: MIT (see include/wintab.h).
 *
 * Build from the SDK folder, e.g. for 32-bit Windows:
 *   i686-w64-mingw32-gcc -Iinclude examples/minimal_app.c -Llib/x86 -lwintab32 -o minimal_app.exe
 *   cl /Iinclude examples\minimal_app.c lib\x86\wintab32.lib user32.lib
 */
#include <stdio.h>

#include <windows.h>
#include "wintab.h"

/* The fields this program asks for; pktdef.h lays out PACKET for them. */
#define PACKETDATA (PK_SERIAL_NUMBER | PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE)
#define PACKETMODE 0
#include "pktdef.h"

static int packets, missed;

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PACKET packet;
    switch (message) {
    case WT_PACKET: /* wParam: the serial number, lParam: the context */
        if (WTPacket((HCTX)lParam, (UINT)wParam, &packet)) {
            if (++packets <= 3)
                printf("packet %u: x %ld y %ld pressure %u buttons %lu\n", packet.pkSerialNumber, (long)packet.pkX,
                       (long)packet.pkY, packet.pkNormalPressure, (unsigned long)packet.pkButtons);
        } else {
            ++missed;
        }
        return 0;
    case WT_PROXIMITY: /* the low word of lParam: 1 entering, 0 leaving */
        if (LOWORD(lParam) == 0 && packets > 0) PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int main(void) {
    WNDCLASSA windowClass = {0};
    LOGCONTEXTA lc;
    HWND window;
    HCTX context;
    MSG msg;
    if (WTInfoA(0, 0, NULL) == 0) {
        fprintf(stderr, "app: no tablet service\n");
        return 1;
    }
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "MinimalWintabApp";
    RegisterClassA(&windowClass);
    window = CreateWindowA("MinimalWintabApp", "Minimal Wintab app", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 400, 300, NULL, NULL, windowClass.hInstance, NULL);
    if (!window) {
        fprintf(stderr, "app: no window could be created (error %lu)\n", (unsigned long)GetLastError());
        return 3;
    }
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);

    /* The default context made a digitizing one (it comes with CXO_SYSTEM), in
       tablet units, with our fields and messages. */
    WTInfoA(WTI_DEFCONTEXT, 0, &lc);
    lc.lcOptions = (lc.lcOptions & ~(UINT)CXO_SYSTEM) | CXO_MESSAGES;
    lc.lcPktData = PACKETDATA;
    lc.lcPktMode = PACKETMODE;
    lc.lcMoveMask = PACKETDATA;
    lc.lcBtnUpMask = lc.lcBtnDnMask;
    lc.lcOutOrgX = lc.lcOutOrgY = 0;
    lc.lcOutExtX = lc.lcInExtX;
    lc.lcOutExtY = lc.lcInExtY;
    context = WTOpenA(window, &lc, TRUE);
    if (!context) {
        fprintf(stderr, "app: WTOpenA failed\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    SetTimer(window, 1, 30000, NULL);
    while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
    WTClose(context);
    printf("app: %d packets, %d missed\n", packets, missed);
    return packets > 0 && missed == 0 ? 0 : 1;
}
