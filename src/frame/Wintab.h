// Wintab 1.1 types and constants, written from the published interface.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

// Fixes the data layouts and numbers that pass between this library and the programs that call it:
// handles, categories and item indexes, packet and option bits, axis descriptions and logical
// contexts. The context has a wide and an ANSI form that differ only in the name, so the fields
// behind the name can be copied between them as one block. The structures use fixed-width fields
// and hold no pointers, and the assertions pin their sizes and offsets, so 32-bit and 64-bit
// builds agree on the layout.
DECLARE_HANDLE(HCTX);
DECLARE_HANDLE(HMGR);

typedef DWORD WTPKT;
// Fixed point with 16 integer and 16 fraction bits: 0x00010000 is 1.0 and 0x07D00000 is 2000.
typedef DWORD FIX32;

// Information categories.
enum : UINT {
    WTI_INTERFACE = 1,
    WTI_STATUS = 2,
    WTI_DEFCONTEXT = 3,
    WTI_DEFSYSCTX = 4,
    // Base of a range, as are the cursors below: cursor n answers at 200 + n, so cursor 7 is
    // category 207.
    WTI_DEVICES = 100,
    WTI_CURSORS = 200,
    WTI_EXTENSIONS = 300,
    WTI_DDCTXS = 400,
    WTI_DSCTXS = 500,
};

enum : UINT {
    IFC_WINTABID = 1, IFC_SPECVERSION = 2, IFC_IMPLVERSION = 3,
    IFC_NDEVICES = 4, IFC_NCURSORS = 5, IFC_NCONTEXTS = 6,
};

enum : UINT {
    DVC_NAME = 1, DVC_HARDWARE = 2, DVC_NCSRTYPES = 3, DVC_FIRSTCSR = 4,
    DVC_PKTRATE = 5, DVC_PKTDATA = 6, DVC_PKTMODE = 7, DVC_CSRDATA = 8,
    DVC_XMARGIN = 9, DVC_YMARGIN = 10, DVC_ZMARGIN = 11, DVC_X = 12,
    DVC_Y = 13, DVC_Z = 14, DVC_NPRESSURE = 15, DVC_TPRESSURE = 16,
    DVC_ORIENTATION = 17, DVC_ROTATION = 18, DVC_PNPID = 19,
};

enum : UINT {
    CSR_NAME = 1, CSR_ACTIVE = 2, CSR_PKTDATA = 3, CSR_BUTTONS = 4,
    CSR_BUTTONBITS = 5, CSR_BTNNAMES = 6, CSR_BUTTONMAP = 7, CSR_SYSBTNMAP = 8,
    CSR_NPBUTTON = 9, CSR_NPBTNMARKS = 10, CSR_NPRESPONSE = 11, CSR_TPBUTTON = 12,
    CSR_TPBTNMARKS = 13, CSR_TPRESPONSE = 14, CSR_PHYSID = 15, CSR_MODE = 16,
    CSR_MINPKTDATA = 17, CSR_MINBUTTONS = 18, CSR_CAPABILITIES = 19, CSR_TYPE = 20,
};

// Packet data bits.
enum : WTPKT {
    // One bit per item, so a set is their sum: X, Y and buttons give 0x0080 + 0x0100 + 0x0040 =
    // 0x01C0.
    PK_CONTEXT = 0x0001,
    PK_STATUS = 0x0002,
    PK_TIME = 0x0004,
    PK_CHANGED = 0x0008,
    PK_SERIAL_NUMBER = 0x0010,
    PK_CURSOR = 0x0020,
    PK_BUTTONS = 0x0040,
    PK_X = 0x0080,
    PK_Y = 0x0100,
    PK_Z = 0x0200,
    PK_NORMAL_PRESSURE = 0x0400,
    PK_TANGENT_PRESSURE = 0x0800,
    PK_ORIENTATION = 0x1000,
    PK_ROTATION = 0x2000,
};

// The fields that a context may ask for as changes (lcPktMode).
constexpr WTPKT relativeCapableFields = PK_BUTTONS | PK_X | PK_Y | PK_Z | PK_NORMAL_PRESSURE | PK_TANGENT_PRESSURE;

// A relative pkButtons: the button's number in the low word, what it did in the high.
enum : UINT {
    TBN_NONE = 0,
    TBN_UP = 1,
    TBN_DOWN = 2,
};

// Context options.
enum : UINT {
    CXO_SYSTEM = 0x0001,
    CXO_PEN = 0x0002,
    CXO_MESSAGES = 0x0004,
    CXO_CSRMESSAGES = 0x0008,
    CXO_MARGIN = 0x8000,
    CXO_MGNINSIDE = 0x4000,
};

// Context status.
enum : UINT {
    CXS_DISABLED = 0x0001,
    CXS_OBSCURED = 0x0002,
    CXS_ONTOP = 0x0004,
};

// Context locks.
enum : UINT {
    CXL_INSIZE = 0x0001,
    CXL_INASPECT = 0x0002,
    CXL_SENSITIVITY = 0x0004,
    CXL_MARGIN = 0x0008,
    CXL_SYSOUT = 0x0010,
};

// Messages, relative to a context's lcMsgBase.
enum : UINT {
    WT_DEFBASE = 0x7FF0,
    // Added to the context's base: with the default base a proximity message is 0x7FF0 + 5 =
    // 0x7FF5.
    WT_PACKET_OFFSET = 0,
    WT_CTXOPEN_OFFSET = 1,
    WT_CTXCLOSE_OFFSET = 2,
    WT_CTXUPDATE_OFFSET = 3,
    WT_CTXOVERLAP_OFFSET = 4,
    WT_PROXIMITY_OFFSET = 5,
    WT_INFOCHANGE_OFFSET = 6,
    WT_CSRCHANGE_OFFSET = 7,
};

enum : UINT { TU_NONE = 0, TU_INCHES = 1, TU_CENTIMETERS = 2, TU_CIRCLE = 3 };
enum : UINT { HWC_INTEGRATED = 1, HWC_TOUCH = 2, HWC_HARDPROX = 4, HWC_PHYSID_CURSORS = 8 };
enum : UINT { CRC_MULTIMODE = 1, CRC_AGGREGATE = 2, CRC_INVERT = 4 };

struct AXIS {
    int32_t axMin;
    int32_t axMax;
    uint32_t axUnits;
    FIX32 axResolution;
};
static_assert(sizeof(AXIS) == 16, "AXIS is four 32-bit words");

constexpr int LC_NAMELEN = 40;

// The 33 four-byte fields from lcOptions to lcSysSensY follow the name in both
// character sets; LC_FIELDS_SIZE is their size, copied as one block.
#define WT_LOGCONTEXT_FIELDS \
    uint32_t lcOptions; \
    uint32_t lcStatus; \
    uint32_t lcLocks; \
    uint32_t lcMsgBase; \
    uint32_t lcDevice; \
    uint32_t lcPktRate; \
    uint32_t lcPktData; \
    uint32_t lcPktMode; \
    uint32_t lcMoveMask; \
    uint32_t lcBtnDnMask; \
    uint32_t lcBtnUpMask; \
    int32_t lcInOrgX; \
    int32_t lcInOrgY; \
    int32_t lcInOrgZ; \
    int32_t lcInExtX; \
    int32_t lcInExtY; \
    int32_t lcInExtZ; \
    int32_t lcOutOrgX; \
    int32_t lcOutOrgY; \
    int32_t lcOutOrgZ; \
    int32_t lcOutExtX; \
    int32_t lcOutExtY; \
    int32_t lcOutExtZ; \
    FIX32 lcSensX; \
    FIX32 lcSensY; \
    FIX32 lcSensZ; \
    int32_t lcSysMode; \
    int32_t lcSysOrgX; \
    int32_t lcSysOrgY; \
    int32_t lcSysExtX; \
    int32_t lcSysExtY; \
    FIX32 lcSysSensX; \
    FIX32 lcSysSensY; \

struct LOGCONTEXTW {
    WCHAR lcName[LC_NAMELEN];
    WT_LOGCONTEXT_FIELDS
};

struct LOGCONTEXTA {
    char lcName[LC_NAMELEN];
    WT_LOGCONTEXT_FIELDS
};

// 33 fields of 4 bytes make 132. The wide name takes 40 * 2 = 80 bytes, hence 212 in all; the ANSI
// name takes 40, hence 172. A field added to the macro changes these numbers and also the index
// arithmetic in queryContext, which counts fields in this order.
constexpr size_t LC_FIELDS_SIZE = 132;
static_assert(sizeof(LOGCONTEXTW) == 212, "LOGCONTEXTW is 212 bytes");
static_assert(sizeof(LOGCONTEXTA) == 172, "LOGCONTEXTA is 172 bytes");
static_assert(offsetof(LOGCONTEXTW, lcOptions) == 80, "fields follow the 40-unit name");
static_assert(offsetof(LOGCONTEXTA, lcOptions) == 40, "fields follow the 40-byte name");
static_assert(sizeof(LOGCONTEXTW) - offsetof(LOGCONTEXTW, lcOptions) == LC_FIELDS_SIZE, "");
// 32 fields stand before it: 80 + 32 * 4 = 208.
static_assert(offsetof(LOGCONTEXTW, lcSysSensY) == 208, "last field");

typedef LOGCONTEXTW* LPLOGCONTEXTW;
typedef LOGCONTEXTA* LPLOGCONTEXTA;
