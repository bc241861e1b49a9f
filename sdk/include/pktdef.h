/*
 * pktdef.h: the PACKET record of a context, as wintab32.dll writes it. The
 * application defines PACKETDATA (the PK_ bits it puts in lcPktData) and
 * optionally PACKETMODE (the bits of lcPktMode: relative fields), then
 * includes this file after wintab.h:
 *
 *     #include <wintab.h>
 *     #define PACKETDATA (PK_X | PK_Y | PK_BUTTONS | PK_NORMAL_PRESSURE)
 *     #define PACKETMODE 0
 *     #include <pktdef.h>
 *
 * PACKET then holds the fields selected, in the order of their PK_ bits,
 * pkContext first as an HCTX (8 bytes in 64-bit code, where the record is
 * padded to a multiple of 8). A relative PK_NORMAL_PRESSURE or
 * PK_TANGENT_PRESSURE is signed. Without an include guard: C++ code may
 * include it again in another namespace for another PACKETDATA.
 *
 * Licence: MIT. Copyright (c) Vorna Tablet.
 * Permission is hereby granted, free of charge, to any person obtaining a
 * copy of this file, to deal in it without restriction, including without
 * limitation the rights to use, copy, modify, merge, publish, distribute,
 * sublicense, and/or sell copies of it, and to permit persons to whom it is
 * furnished to do so, subject to the condition that this notice is included
 * in all copies. THE FILE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND.
 */
#ifndef WINTAB_H
#error "include wintab.h before pktdef.h"
#endif
#ifndef PACKETDATA
#error "define PACKETDATA, the PK_ bits of the context's lcPktData, before including pktdef.h"
#endif
#if ((PACKETDATA) & ~0x3FFF) != 0
#error "PACKETDATA holds a bit that is no PK_ field"
#endif
#if ((PACKETDATA) & 0x3FFF) == 0
#error "PACKETDATA selects no field: a context with lcPktData 0 has no packet record"
#endif

#ifdef PACKETMODE
#define WINTAB_PACKET_RELATIVE(bit) (((PACKETMODE) & (bit)) != 0)
#else
#define WINTAB_PACKET_RELATIVE(bit) 0
#endif

typedef struct tagPACKET {
#if (PACKETDATA) & PK_CONTEXT
    HCTX pkContext;
#endif
#if (PACKETDATA) & PK_STATUS
    UINT pkStatus;
#endif
#if (PACKETDATA) & PK_TIME
    DWORD pkTime;
#endif
#if (PACKETDATA) & PK_CHANGED
    WTPKT pkChanged;
#endif
#if (PACKETDATA) & PK_SERIAL_NUMBER
    UINT pkSerialNumber;
#endif
#if (PACKETDATA) & PK_CURSOR
    UINT pkCursor;
#endif
#if (PACKETDATA) & PK_BUTTONS
    DWORD pkButtons;
#endif
#if (PACKETDATA) & PK_X
    LONG pkX;
#endif
#if (PACKETDATA) & PK_Y
    LONG pkY;
#endif
#if (PACKETDATA) & PK_Z
    LONG pkZ;
#endif
#if (PACKETDATA) & PK_NORMAL_PRESSURE
#if WINTAB_PACKET_RELATIVE(PK_NORMAL_PRESSURE)
    int pkNormalPressure;
#else
    UINT pkNormalPressure;
#endif
#endif
#if (PACKETDATA) & PK_TANGENT_PRESSURE
#if WINTAB_PACKET_RELATIVE(PK_TANGENT_PRESSURE)
    int pkTangentPressure;
#else
    UINT pkTangentPressure;
#endif
#endif
#if (PACKETDATA) & PK_ORIENTATION
    ORIENTATION pkOrientation;
#endif
#if (PACKETDATA) & PK_ROTATION
    ROTATION pkRotation;
#endif
} PACKET, *PPACKET, *LPPACKET;

#undef WINTAB_PACKET_RELATIVE
