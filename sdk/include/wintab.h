/*
 * wintab.h: the Wintab 1.1 interface of wintab32.dll for applications, in C
 * and C++, 32-bit and 64-bit Windows: types, constants and the functions the
 * library exports (A and W forms; the plain names follow UNICODE). Written
 * for this library from its own definitions. pktdef.h builds the PACKET
 * record of a context.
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
#define WINTAB_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

DECLARE_HANDLE(HCTX);
DECLARE_HANDLE(HMGR);

typedef DWORD WTPKT;
typedef DWORD FIX32; /* 16.16 fixed point */

/* Messages: numbered from a context's lcMsgBase (default WT_DEFBASE). */
#define WT_DEFBASE 0x7FF0
#define WT_MAXOFFSET 0xF
#define _WT_PACKET(b) ((b) + 0)
#define _WT_CTXOPEN(b) ((b) + 1)
#define _WT_CTXCLOSE(b) ((b) + 2)
#define _WT_CTXUPDATE(b) ((b) + 3)
#define _WT_CTXOVERLAP(b) ((b) + 4)
#define _WT_PROXIMITY(b) ((b) + 5)
#define _WT_INFOCHANGE(b) ((b) + 6)
#define _WT_CSRCHANGE(b) ((b) + 7)
#define WT_PACKET _WT_PACKET(WT_DEFBASE)
#define WT_CTXOPEN _WT_CTXOPEN(WT_DEFBASE)
#define WT_CTXCLOSE _WT_CTXCLOSE(WT_DEFBASE)
#define WT_CTXUPDATE _WT_CTXUPDATE(WT_DEFBASE)
#define WT_CTXOVERLAP _WT_CTXOVERLAP(WT_DEFBASE)
#define WT_PROXIMITY _WT_PROXIMITY(WT_DEFBASE)
#define WT_INFOCHANGE _WT_INFOCHANGE(WT_DEFBASE)
#define WT_CSRCHANGE _WT_CSRCHANGE(WT_DEFBASE)
#define WT_MAX (WT_DEFBASE + WT_MAXOFFSET)

/* Packet fields: the bits of lcPktData, lcPktMode and lcMoveMask, in the
 * order the fields lie in a packet. */
#define PK_CONTEXT 0x0001
#define PK_STATUS 0x0002
#define PK_TIME 0x0004
#define PK_CHANGED 0x0008
#define PK_SERIAL_NUMBER 0x0010
#define PK_CURSOR 0x0020
#define PK_BUTTONS 0x0040
#define PK_X 0x0080
#define PK_Y 0x0100
#define PK_Z 0x0200
#define PK_NORMAL_PRESSURE 0x0400
#define PK_TANGENT_PRESSURE 0x0800
#define PK_ORIENTATION 0x1000
#define PK_ROTATION 0x2000

/* Units of an axis. */
#define TU_NONE 0
#define TU_INCHES 1
#define TU_CENTIMETERS 2
#define TU_CIRCLE 3

typedef struct tagAXIS {
    LONG axMin;
    LONG axMax;
    UINT axUnits;
    FIX32 axResolution;
} AXIS, *PAXIS, *LPAXIS;

/* Information categories and their indexes (WTInfoA, WTInfoW). */
#define WTI_INTERFACE 1
#define IFC_WINTABID 1
#define IFC_SPECVERSION 2
#define IFC_IMPLVERSION 3
#define IFC_NDEVICES 4
#define IFC_NCURSORS 5
#define IFC_NCONTEXTS 6
#define IFC_CTXOPTIONS 7
#define IFC_CTXSAVESIZE 8
#define IFC_NEXTENSIONS 9
#define IFC_NMANAGERS 10
#define IFC_MAX 10

#define WTI_STATUS 2
#define STA_CONTEXTS 1
#define STA_SYSCTXS 2
#define STA_PKTRATE 3
#define STA_PKTDATA 4
#define STA_MANAGERS 5
#define STA_SYSTEM 6
#define STA_BUTTONUSE 7
#define STA_SYSBTNUSE 8
#define STA_MAX 8

/* The default contexts: index 0 is the whole LOGCONTEXT, 1.. its fields. */
#define WTI_DEFCONTEXT 3
#define WTI_DEFSYSCTX 4
#define WTI_DDCTXS 400
#define WTI_DSCTXS 500
#define CTX_NAME 1
#define CTX_OPTIONS 2
#define CTX_STATUS 3
#define CTX_LOCKS 4
#define CTX_MSGBASE 5
#define CTX_DEVICE 6
#define CTX_PKTRATE 7
#define CTX_PKTDATA 8
#define CTX_PKTMODE 9
#define CTX_MOVEMASK 10
#define CTX_BTNDNMASK 11
#define CTX_BTNUPMASK 12
#define CTX_INORGX 13
#define CTX_INORGY 14
#define CTX_INORGZ 15
#define CTX_INEXTX 16
#define CTX_INEXTY 17
#define CTX_INEXTZ 18
#define CTX_OUTORGX 19
#define CTX_OUTORGY 20
#define CTX_OUTORGZ 21
#define CTX_OUTEXTX 22
#define CTX_OUTEXTY 23
#define CTX_OUTEXTZ 24
#define CTX_SENSX 25
#define CTX_SENSY 26
#define CTX_SENSZ 27
#define CTX_SYSMODE 28
#define CTX_SYSORGX 29
#define CTX_SYSORGY 30
#define CTX_SYSEXTX 31
#define CTX_SYSEXTY 32
#define CTX_SYSSENSX 33
#define CTX_SYSSENSY 34
#define CTX_MAX 34

#define WTI_DEVICES 100
#define DVC_NAME 1
#define DVC_HARDWARE 2
#define DVC_NCSRTYPES 3
#define DVC_FIRSTCSR 4
#define DVC_PKTRATE 5
#define DVC_PKTDATA 6
#define DVC_PKTMODE 7
#define DVC_CSRDATA 8
#define DVC_XMARGIN 9
#define DVC_YMARGIN 10
#define DVC_ZMARGIN 11
#define DVC_X 12
#define DVC_Y 13
#define DVC_Z 14
#define DVC_NPRESSURE 15
#define DVC_TPRESSURE 16
#define DVC_ORIENTATION 17
#define DVC_ROTATION 18
#define DVC_PNPID 19
#define DVC_MAX 19

/* DVC_HARDWARE bits. */
#define HWC_INTEGRATED 0x0001
#define HWC_TOUCH 0x0002
#define HWC_HARDPROX 0x0004
#define HWC_PHYSID_CURSORS 0x0008

/* Cursors: WTI_CURSORS + the cursor's number (pkCursor). */
#define WTI_CURSORS 200
#define CSR_NAME 1
#define CSR_ACTIVE 2
#define CSR_PKTDATA 3
#define CSR_BUTTONS 4
#define CSR_BUTTONBITS 5
#define CSR_BTNNAMES 6
#define CSR_BUTTONMAP 7
#define CSR_SYSBTNMAP 8
#define CSR_NPBUTTON 9
#define CSR_NPBTNMARKS 10
#define CSR_NPRESPONSE 11
#define CSR_TPBUTTON 12
#define CSR_TPBTNMARKS 13
#define CSR_TPRESPONSE 14
#define CSR_PHYSID 15
#define CSR_MODE 16
#define CSR_MINPKTDATA 17
#define CSR_MINBUTTONS 18
#define CSR_CAPABILITIES 19
#define CSR_TYPE 20
#define CSR_MAX 20

/* CSR_CAPABILITIES bits. */
#define CRC_MULTIMODE 0x0001
#define CRC_AGGREGATE 0x0002
#define CRC_INVERT 0x0004

/* System button actions (CSR_SYSBTNMAP). */
#define SBN_NONE 0x00
#define SBN_LCLICK 0x01
#define SBN_LDBLCLICK 0x02
#define SBN_LDRAG 0x03
#define SBN_RCLICK 0x04
#define SBN_RDBLCLICK 0x05
#define SBN_RDRAG 0x06
#define SBN_MCLICK 0x07
#define SBN_MDBLCLICK 0x08
#define SBN_MDRAG 0x09

#define WTI_EXTENSIONS 300

/* Contexts. */
#define LCNAMELEN 40
#define LC_NAMELEN 40

/* lcOptions */
#define CXO_SYSTEM 0x0001
#define CXO_PEN 0x0002
#define CXO_MESSAGES 0x0004
#define CXO_CSRMESSAGES 0x0008
#define CXO_MGNINSIDE 0x4000
#define CXO_MARGIN 0x8000

/* lcStatus */
#define CXS_DISABLED 0x0001
#define CXS_OBSCURED 0x0002
#define CXS_ONTOP 0x0004

/* lcLocks */
#define CXL_INSIZE 0x0001
#define CXL_INASPECT 0x0002
#define CXL_SENSITIVITY 0x0004
#define CXL_MARGIN 0x0008
#define CXL_SYSOUT 0x0010

typedef struct tagLOGCONTEXTA {
    char lcName[LCNAMELEN];
    UINT lcOptions;
    UINT lcStatus;
    UINT lcLocks;
    UINT lcMsgBase;
    UINT lcDevice;
    UINT lcPktRate;
    WTPKT lcPktData;
    WTPKT lcPktMode;
    WTPKT lcMoveMask;
    DWORD lcBtnDnMask;
    DWORD lcBtnUpMask;
    LONG lcInOrgX;
    LONG lcInOrgY;
    LONG lcInOrgZ;
    LONG lcInExtX;
    LONG lcInExtY;
    LONG lcInExtZ;
    LONG lcOutOrgX;
    LONG lcOutOrgY;
    LONG lcOutOrgZ;
    LONG lcOutExtX;
    LONG lcOutExtY;
    LONG lcOutExtZ;
    FIX32 lcSensX;
    FIX32 lcSensY;
    FIX32 lcSensZ;
    BOOL lcSysMode;
    int lcSysOrgX;
    int lcSysOrgY;
    int lcSysExtX;
    int lcSysExtY;
    FIX32 lcSysSensX;
    FIX32 lcSysSensY;
} LOGCONTEXTA, *PLOGCONTEXTA, *LPLOGCONTEXTA;

typedef struct tagLOGCONTEXTW {
    WCHAR lcName[LCNAMELEN];
    UINT lcOptions;
    UINT lcStatus;
    UINT lcLocks;
    UINT lcMsgBase;
    UINT lcDevice;
    UINT lcPktRate;
    WTPKT lcPktData;
    WTPKT lcPktMode;
    WTPKT lcMoveMask;
    DWORD lcBtnDnMask;
    DWORD lcBtnUpMask;
    LONG lcInOrgX;
    LONG lcInOrgY;
    LONG lcInOrgZ;
    LONG lcInExtX;
    LONG lcInExtY;
    LONG lcInExtZ;
    LONG lcOutOrgX;
    LONG lcOutOrgY;
    LONG lcOutOrgZ;
    LONG lcOutExtX;
    LONG lcOutExtY;
    LONG lcOutExtZ;
    FIX32 lcSensX;
    FIX32 lcSensY;
    FIX32 lcSensZ;
    BOOL lcSysMode;
    int lcSysOrgX;
    int lcSysOrgY;
    int lcSysExtX;
    int lcSysExtY;
    FIX32 lcSysSensX;
    FIX32 lcSysSensY;
} LOGCONTEXTW, *PLOGCONTEXTW, *LPLOGCONTEXTW;

/* Packet fields of more than one word. */
typedef struct tagORIENTATION {
    int orAzimuth;
    int orAltitude;
    int orTwist;
} ORIENTATION, *PORIENTATION, *LPORIENTATION;

typedef struct tagROTATION {
    int roPitch;
    int roRoll;
    int roYaw;
} ROTATION, *PROTATION, *LPROTATION;

/* pkStatus bits. */
#define TPS_PROXIMITY 0x0001
#define TPS_QUEUE_ERR 0x0002
#define TPS_MARGIN 0x0004
#define TPS_GRAB 0x0008
#define TPS_INVERT 0x0010

/* A relative pkButtons: the button's number in the low word, its change in the high word. */
#define TBN_NONE 0
#define TBN_UP 1
#define TBN_DOWN 2

/* The layouts the library shares with every process, the same in both widths. */
#if defined(__cplusplus)
#define WINTAB_STATIC_ASSERT(condition, name) static_assert(condition, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define WINTAB_STATIC_ASSERT(condition, name) _Static_assert(condition, #name)
#else
#define WINTAB_STATIC_ASSERT(condition, name) typedef char wintab_static_assert_##name[(condition) ? 1 : -1]
#endif
WINTAB_STATIC_ASSERT(sizeof(AXIS) == 16, AXIS_is_16_bytes);
WINTAB_STATIC_ASSERT(sizeof(LOGCONTEXTA) == 172, LOGCONTEXTA_is_172_bytes);
WINTAB_STATIC_ASSERT(sizeof(LOGCONTEXTW) == 212, LOGCONTEXTW_is_212_bytes);
WINTAB_STATIC_ASSERT(sizeof(ORIENTATION) == 12 && sizeof(ROTATION) == 12, ORIENTATION_and_ROTATION_are_12_bytes);

/* Packet hooks and configuration (WTMgr functions). */
#define WTH_PLAYBACK 1
#define WTH_RECORD 2
#define WTDC_NONE 0
#define WTDC_CANCEL 1
#define WTDC_OK 2
#define WTDC_RESTART 3

/* Information */
UINT WINAPI WTInfoA(UINT wCategory, UINT nIndex, LPVOID lpOutput);
UINT WINAPI WTInfoW(UINT wCategory, UINT nIndex, LPVOID lpOutput);

/* Contexts */
HCTX WINAPI WTOpenA(HWND hWnd, LPLOGCONTEXTA lpLogCtx, BOOL fEnable);
HCTX WINAPI WTOpenW(HWND hWnd, LPLOGCONTEXTW lpLogCtx, BOOL fEnable);
BOOL WINAPI WTClose(HCTX hCtx);
BOOL WINAPI WTEnable(HCTX hCtx, BOOL fEnable);
BOOL WINAPI WTOverlap(HCTX hCtx, BOOL fToTop);
BOOL WINAPI WTConfig(HCTX hCtx, HWND hWnd);
BOOL WINAPI WTGetA(HCTX hCtx, LPLOGCONTEXTA lpLogCtx);
BOOL WINAPI WTGetW(HCTX hCtx, LPLOGCONTEXTW lpLogCtx);
BOOL WINAPI WTSetA(HCTX hCtx, LPLOGCONTEXTA lpLogCtx);
BOOL WINAPI WTSetW(HCTX hCtx, LPLOGCONTEXTW lpLogCtx);
BOOL WINAPI WTExtGet(HCTX hCtx, UINT wExt, LPVOID lpData);
BOOL WINAPI WTExtSet(HCTX hCtx, UINT wExt, LPVOID lpData);
BOOL WINAPI WTSave(HCTX hCtx, LPVOID lpSaveInfo);
HCTX WINAPI WTRestore(HWND hWnd, LPVOID lpSaveInfo, BOOL fEnable);

/* Packets */
int WINAPI WTPacketsGet(HCTX hCtx, int cMaxPkts, LPVOID lpPkts);
BOOL WINAPI WTPacket(HCTX hCtx, UINT wSerial, LPVOID lpPkt);
int WINAPI WTPacketsPeek(HCTX hCtx, int cMaxPkts, LPVOID lpPkts);
int WINAPI WTDataGet(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, LPINT lpNPkts);
int WINAPI WTDataPeek(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, LPINT lpNPkts);
BOOL WINAPI WTQueuePacketsEx(HCTX hCtx, UINT FAR* lpOld, UINT FAR* lpNew);
int WINAPI WTQueueSizeGet(HCTX hCtx);
BOOL WINAPI WTQueueSizeSet(HCTX hCtx, int nPkts);

/* Manager */
HMGR WINAPI WTMgrOpen(HWND hWnd, UINT wMsgBase);
BOOL WINAPI WTMgrClose(HMGR hMgr);
BOOL WINAPI WTMgrContextEnum(HMGR hMgr, FARPROC lpEnumFunc, LPARAM lParam);
HWND WINAPI WTMgrContextOwner(HMGR hMgr, HCTX hCtx);
HCTX WINAPI WTMgrDefContext(HMGR hMgr, BOOL fSystem);
HCTX WINAPI WTMgrDefContextEx(HMGR hMgr, UINT wDevice, BOOL fSystem);
UINT WINAPI WTMgrDeviceConfig(HMGR hMgr, UINT wDevice, HWND hWnd);
LRESULT WINAPI WTMgrPacketHook(HMGR hMgr, BOOL fInstall, int nType, FARPROC lpFunc);
LRESULT WINAPI WTMgrPacketHookDefProc(int nCode, WPARAM wParam, LPARAM lParam, LPVOID lplpFunc);
BOOL WINAPI WTMgrExt(HMGR hMgr, UINT wExt, LPVOID lpData);
BOOL WINAPI WTMgrCsrEnable(HMGR hMgr, UINT wCursor, BOOL fEnable);
BOOL WINAPI WTMgrCsrButtonMap(HMGR hMgr, UINT wCursor, LPBYTE lpLogBtns, LPBYTE lpSysBtns);
BOOL WINAPI WTMgrCsrPressureBtnMarks(HMGR hMgr, UINT wCsr, DWORD lpNMarks, DWORD lpTMarks);
BOOL WINAPI WTMgrCsrPressureBtnMarksEx(HMGR hMgr, UINT wCsr, UINT FAR* lpNMarks, UINT FAR* lpTMarks);
BOOL WINAPI WTMgrCsrPressureResponse(HMGR hMgr, UINT wCsr, UINT FAR* lpNResp, UINT FAR* lpTResp);
BOOL WINAPI WTMgrCsrExt(HMGR hMgr, UINT wCsr, UINT wExt, LPVOID lpData);
BOOL WINAPI WTMgrConfigReplaceExA(HMGR hMgr, BOOL fInstall, LPSTR lpszModule, LPSTR lpszCfgProc);
BOOL WINAPI WTMgrConfigReplaceExW(HMGR hMgr, BOOL fInstall, LPWSTR lpszModule, LPSTR lpszCfgProc);
HANDLE WINAPI WTMgrPacketHookExA(HMGR hMgr, int nType, LPSTR lpszModule, LPSTR lpszHookProc);
HANDLE WINAPI WTMgrPacketHookExW(HMGR hMgr, int nType, LPWSTR lpszModule, LPSTR lpszHookProc);
BOOL WINAPI WTMgrPacketUnhook(HANDLE hHook);
LRESULT WINAPI WTMgrPacketHookNext(HANDLE hHook, int nCode, WPARAM wParam, LPARAM lParam);

/* The plain names follow UNICODE. */
#ifdef UNICODE
#define WTInfo WTInfoW
#define WTOpen WTOpenW
#define WTGet WTGetW
#define WTSet WTSetW
#define WTMgrConfigReplaceEx WTMgrConfigReplaceExW
#define WTMgrPacketHookEx WTMgrPacketHookExW
typedef LOGCONTEXTW LOGCONTEXT;
typedef PLOGCONTEXTW PLOGCONTEXT;
typedef LPLOGCONTEXTW LPLOGCONTEXT;
#else
#define WTInfo WTInfoA
#define WTOpen WTOpenA
#define WTGet WTGetA
#define WTSet WTSetA
#define WTMgrConfigReplaceEx WTMgrConfigReplaceExA
#define WTMgrPacketHookEx WTMgrPacketHookExA
typedef LOGCONTEXTA LOGCONTEXT;
typedef PLOGCONTEXTA PLOGCONTEXT;
typedef LPLOGCONTEXTA LPLOGCONTEXT;
#endif

#ifdef __cplusplus
}
#endif

#endif
