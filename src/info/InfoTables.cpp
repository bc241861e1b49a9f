#include "info/InfoTables.h"

#include "frame/LastErrorKeeper.h"

#include <cstring>
#include <cwchar>

namespace {

// Leaves out PK_CHANGED, PK_Z, PK_TANGENT_PRESSURE and PK_ROTATION. The assertion pins the sum,
// since programs receive this number as it is.
constexpr uint32_t defaultPacketData = PK_CONTEXT | PK_STATUS | PK_TIME | PK_SERIAL_NUMBER | PK_CURSOR | PK_BUTTONS |
                                       PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION;
static_assert(defaultPacketData == 0x15F7, "");

// 16.16 fixed point: the upper half is the whole number, so 0x07D0 is 2000 and 0x0E10 is 3600.
constexpr FIX32 fixOne = 0x10000;
constexpr FIX32 fix2000 = 0x07D00000;
constexpr FIX32 fix3600 = 0x0E100000;

const wchar_t interfaceId[] = L"VORNA Wintab 1.1";
const wchar_t contextName[] = L"VORNA Tablet Context";
const wchar_t deviceName[] = L"VORNA Tablet";
const wchar_t pnpIdText[] = L"non-pluginplay";
// Button-name lists: the literal's own zero ends the list after the last
// name's.
const wchar_t puckButtons[] = L"button 1\0";
const wchar_t stylusButtons[] = L"tip\0";
const wchar_t eraserButtons[] = L"eraser\0";

template <size_t N>
void setButtonNames(CursorInfo& c, const wchar_t (&list)[N]) {
    static_assert(N >= 2, "a list holds at least its two zeros");
    c.btnNames = list;
    c.btnNamesLength = N;
}

// Plain data, zero before the first query; nothing constructs it at load.
LOGCONTEXTW defaultContext;
DeviceInfo deviceInfo;
CursorInfo cursorInfo[infoCursorCount];
uint32_t cursorCount;
INIT_ONCE tablesBuilt = INIT_ONCE_STATIC_INIT;
// Set once the tablet-dependent entries hold a described tablet; until then
// each query takes them from the region anew, under the lock.
volatile LONG tabletKept;
// Not recursive: a thread that holds it must not call initInfoTables or refreshInfoTables, or it
// waits for itself.
SRWLOCK tabletLock = SRWLOCK_INIT;

class TabletLockGuard {
public:
    TabletLockGuard() { AcquireSRWLockExclusive(&tabletLock); }
    ~TabletLockGuard() { ReleaseSRWLockExclusive(&tabletLock); }
    TabletLockGuard(const TabletLockGuard&) = delete;
    TabletLockGuard& operator=(const TabletLockGuard&) = delete;
};

// A private copy of the description. The zero defaults stand for "no tablet" and fail the test in
// described().
struct TabletValues {
    uint32_t maxX = 0;
    uint32_t maxY = 0;
    uint32_t maxPressure = 0;
    uint32_t reportRate = 0;
};

// Each field of the shared description read once; zeros without a region.
TabletValues readTablet(const TabletInfo* info) {
    TabletValues v;
    if (!info) return v;
    // Volatile makes each field one real load. The values that described() judges are then the
    // very ones applyTablet stores, even if the region changes in between.
    const volatile TabletInfo* shared = info;
    v.maxX = shared->maxX;
    v.maxY = shared->maxY;
    v.maxPressure = shared->maxPressure;
    v.reportRate = shared->reportRate;
    return v;
}

// The report rate does not count: a description with a rate of 0 but both extents and a pressure
// range is still kept.
bool described(const TabletValues& v) { return v.maxX != 0 && v.maxY != 0 && v.maxPressure != 0; }

// Call with tabletLock held and after the tables are built, because the build clears both
// structures. The one pressure maximum serves the normal and the tangent axis alike.
void applyTablet(const TabletValues& v) {
    defaultContext.lcPktRate = v.reportRate;
    defaultContext.lcInExtX = static_cast<int32_t>(v.maxX);
    defaultContext.lcInExtY = static_cast<int32_t>(v.maxY);
    deviceInfo.pktRate = v.reportRate;
    deviceInfo.x.axMax = static_cast<int32_t>(v.maxX);
    deviceInfo.y.axMax = static_cast<int32_t>(v.maxY);
    deviceInfo.nPressure.axMax = static_cast<int32_t>(v.maxPressure);
    deviceInfo.tPressure.axMax = static_cast<int32_t>(v.maxPressure);
}

template <size_t N>
void copyText(wchar_t (&to)[N], const wchar_t* from) {
    // wcsncpy fills the rest of the array with zeros but writes no terminator when the text is too
    // long, so the last unit is set by hand. A context name is cut at 39 units.
    std::wcsncpy(to, from, N - 1);
    to[N - 1] = L'\0';
}

// Input extents and packet rate stay 0 here and come from applyTablet. The output and system areas
// both start as the whole virtual screen, measured once at the build, so a later change of
// monitors does not show in them.
void buildContext() {
    LOGCONTEXTW& c = defaultContext;
    std::memset(&c, 0, sizeof c);
    copyText(c.lcName, contextName);
    c.lcOptions = CXO_SYSTEM;
    c.lcLocks = CXL_INSIZE | CXL_INASPECT | CXL_SENSITIVITY | CXL_MARGIN | CXL_SYSOUT;
    c.lcMsgBase = WT_DEFBASE;
    c.lcPktData = defaultPacketData;
    c.lcMoveMask = defaultPacketData;
    c.lcBtnDnMask = 0xFFFFFFFF;
    c.lcBtnUpMask = 0xFFFFFFFF;
    // The origin is negative when a monitor lies to the left of the primary one, which is why
    // these fields are signed.
    c.lcOutOrgX = c.lcSysOrgX = GetSystemMetrics(SM_XVIRTUALSCREEN);
    c.lcOutOrgY = c.lcSysOrgY = GetSystemMetrics(SM_YVIRTUALSCREEN);
    c.lcOutExtX = c.lcSysExtX = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    c.lcOutExtY = c.lcSysExtY = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    c.lcSensX = c.lcSensY = c.lcSensZ = fixOne;
    c.lcSysSensX = c.lcSysSensY = fixOne;
}

void buildDevice() {
    DeviceInfo& d = deviceInfo;
    std::memset(&d, 0, sizeof d);
    copyText(d.name, deviceName);
    d.hardware = HWC_HARDPROX | HWC_PHYSID_CURSORS;
    d.nCsrTypes = infoCursorCount;
    d.pktData = defaultPacketData;
    // The maximum of 0 is a placeholder until applyTablet stores the extent; the same goes for Y
    // and both pressures.
    d.x = {0, 0, TU_INCHES, fix2000};
    d.y = {0, 0, TU_INCHES, fix2000};
    d.z = {0, 1024, TU_CIRCLE, fix2000};
    d.nPressure = {0, 0, TU_NONE, 0};
    d.tPressure = {0, 0, TU_CENTIMETERS, 0};
    // With 3600 steps to the circle one unit is a tenth of a degree: 0 to 3600 is a full turn,
    // -900 to 900 is -90 to 90 degrees.
    d.orientation[0] = {0, 3600, TU_CIRCLE, fix3600};
    d.orientation[1] = {-900, 900, TU_CIRCLE, fix3600};
    d.orientation[2] = {0, 3600, TU_CIRCLE, fix3600};
    copyText(d.pnpId, pnpIdText);
}

void buildCursor(int n) {
    enum Kind { puck, stylus, eraser };
    const Kind kind = static_cast<Kind>(n % 3);
    const bool special = n == 7 || n == 8; // the third group's stylus and eraser
    CursorInfo& c = cursorInfo[n];
    std::memset(&c, 0, sizeof c);
    c.active = 1;
    c.pktData = defaultPacketData;
    for (uint8_t i = 0; i < 16; ++i) c.buttonMap[i] = i;
    c.tpButton = 1;
    c.tpBtnMarks[0] = c.tpBtnMarks[1] = 23;
    if (kind == puck) {
        copyText(c.name, L"Puck");
        c.buttons = 16;
        c.buttonBits = 5;
        setButtonNames(c, puckButtons);
        const uint8_t sys[] = {2, 1, 4, 7};
        std::memcpy(c.sysBtnMap, sys, sizeof sys);
        c.npButton = 110;
        c.npBtnMarks[0] = 3407921;
        c.npBtnMarks[1] = 6422528;
        c.mode = 1;
        c.type = 0x8000;
        return;
    }
    const uint8_t sys[] = {1, 2, 4, 8, 16, 32, 64, 128};
    std::memcpy(c.sysBtnMap, sys, sizeof sys);
    c.npBtnMarks[0] = c.npBtnMarks[1] = 23;
    c.buttonBits = special ? 4 : 3;
    c.physId = special ? 461469205 : 0;
    if (kind == stylus) {
        copyText(c.name, L"Pressure Stylus");
        c.buttons = 3;
        setButtonNames(c, stylusButtons);
        c.mode = 0;
        c.capabilities = CRC_MULTIMODE;
        c.type = special ? 0x4802 : 0x4000;
    } else {
        copyText(c.name, L"Eraser");
        c.buttons = 1;
        setButtonNames(c, eraserButtons);
        c.mode = 1;
        c.capabilities = CRC_MULTIMODE | CRC_INVERT;
        c.type = special ? 0x4802 : 0xC000;
    }
}

// The fixed entries; the tablet's own follow from the region.
void buildTables() {
    buildContext();
    buildDevice();
    for (int n = 0; n < infoCursorCount; ++n) {
        buildCursor(n);
        // Counts up from zero, so the total is right only because the build runs once; a second
        // run would report 24.
        cursorCount += 1;
    }
}

// Nothing here knows the size of the caller's buffer: it must hold the size returned, which a call
// with a null output tells beforehand.
UINT answer(void* output, const void* item, UINT size) {
    if (output) std::memcpy(output, item, size);
    return size;
}

UINT answerText(void* output, const wchar_t* text) {
    UINT units = static_cast<UINT>(wcsnlen(text, infoTextUnits - 1));
    // Bytes including the terminator: "Puck" has 4 units and gives (4 + 1) * 2 = 10.
    UINT size = (units + 1) * 2;
    if (output) {
        std::memcpy(output, text, units * 2);
        static_cast<wchar_t*>(output)[units] = L'\0';
    }
    return size;
}

// The type of the field decides the size of the answer: a uint8_t gives 1 byte, a whole array such
// as buttonMap 32. Widening a field in the header therefore changes what programs receive.
template <class T>
UINT answerValue(void* output, const T& value) {
    return answer(output, &value, sizeof value);
}

UINT queryInterface(UINT index, void* output) {
    switch (index) {
    case IFC_WINTABID: return answerText(output, interfaceId);
    // Major version in the high byte, minor in the low one: 0x0101 is 1.1. The casts keep the
    // answer at two bytes.
    case IFC_SPECVERSION: return answerValue(output, static_cast<uint16_t>(0x0101));
    case IFC_IMPLVERSION: return answerValue(output, static_cast<uint16_t>(0x0100));
    case IFC_NDEVICES: return answerValue(output, static_cast<uint32_t>(1));
    case IFC_NCURSORS: return answerValue(output, cursorCount);
    default: return 0;
    }
}

UINT queryContext(UINT index, void* output) {
    if (index == 0) return answerValue(output, defaultContext);
    if (index == 1) return answerText(output, defaultContext.lcName);
    if (index > 34) return 0;
    const auto* fields = reinterpret_cast<const uint8_t*>(&defaultContext.lcOptions);
    // Index 2 is lcOptions at offset 0, index 7 is lcPktRate at (7 - 2) * 4 = 20, and index 34 is
    // lcSysSensY at 128, the last of the 33 fields.
    return answer(output, fields + (index - 2) * 4, 4);
}

UINT queryDevice(UINT index, void* output) {
    const DeviceInfo& d = deviceInfo;
    switch (index) {
    case DVC_NAME: return answerText(output, d.name);
    case DVC_HARDWARE: return answerValue(output, d.hardware);
    case DVC_NCSRTYPES: return answerValue(output, d.nCsrTypes);
    case DVC_FIRSTCSR: return answerValue(output, d.firstCsr);
    case DVC_PKTRATE: return answerValue(output, d.pktRate);
    case DVC_PKTDATA: return answerValue(output, d.pktData);
    case DVC_PKTMODE: return answerValue(output, d.pktMode);
    case DVC_CSRDATA: return answerValue(output, d.csrData);
    case DVC_XMARGIN: return answerValue(output, d.xMargin);
    case DVC_YMARGIN: return answerValue(output, d.yMargin);
    case DVC_X: return answerValue(output, d.x);
    case DVC_Y: return answerValue(output, d.y);
    case DVC_Z: return answerValue(output, d.z);
    case DVC_NPRESSURE: return answerValue(output, d.nPressure);
    case DVC_TPRESSURE: return answerValue(output, d.tPressure);
    // All three axes in one answer, 3 * 16 = 48 bytes.
    case DVC_ORIENTATION: return answerValue(output, d.orientation);
    case DVC_PNPID: return answerText(output, d.pnpId);
    default: return 0; // DVC_ZMARGIN and DVC_ROTATION are not answered
    }
}

// Takes the cursor by non-const reference because one of the queries below changes the table.
UINT queryCursor(CursorInfo& c, UINT index, void* output) {
    switch (index) {
    case CSR_NAME: return answerText(output, c.name);
    case CSR_ACTIVE: return answerValue(output, c.active);
    case CSR_PKTDATA: return answerValue(output, c.pktData);
    case CSR_BUTTONS: return answerValue(output, c.buttons);
    case CSR_BUTTONBITS: return answerValue(output, c.buttonBits);
    // Copied without a terminator, so the size is the text alone: "tip" gives 6 bytes.
    case CSR_BTNNAMES: return answer(output, c.btnNames, c.btnNamesLength * 2);
    case CSR_BUTTONMAP: return answerValue(output, c.buttonMap);
    case CSR_SYSBTNMAP: return answerValue(output, c.sysBtnMap);
    case CSR_NPBUTTON: return answerValue(output, c.npButton);
    case CSR_NPBTNMARKS: return answerValue(output, c.npBtnMarks);
    case CSR_NPRESPONSE: return 1;
    case CSR_TPBUTTON: return answerValue(output, c.tpButton);
    case CSR_TPBTNMARKS:
        // Not a slip: asking for the tangent marks sets the normal marks to
        // 0 and 1 for later queries, as programs written against the old
        // library have always seen.
        c.npBtnMarks[0] = 0;
        // This happens on a size query with null output too, and only to the cursor asked about: a
        // stylus that answered 23 and 23 answers 0 and 1 from then on.
        c.npBtnMarks[1] = 1;
        return answerValue(output, c.tpBtnMarks);
    case CSR_TPRESPONSE: return 1;
    case CSR_PHYSID: return answerValue(output, c.physId);
    case CSR_MODE: return answerValue(output, c.mode);
    case CSR_MINPKTDATA: return answerValue(output, c.minPktData);
    case CSR_MINBUTTONS: return answerValue(output, c.minButtons);
    case CSR_CAPABILITIES: return answerValue(output, c.capabilities);
    case CSR_TYPE: return answerValue(output, c.type);
    default: return 0;
    }
}

// The system's once-only call, not the threads run-time's: that one keeps
// handles of each load for good.
BOOL CALLBACK buildTablesOnce(INIT_ONCE*, void*, void**) {
    // Returning TRUE marks the build as done; after FALSE the next caller would run it again.
    buildTables();
    return TRUE;
}

} // namespace

void initInfoTables(const TabletInfo* tablet) {
    // The queries leave the caller's last-error code alone.
    WT::LastErrorKeeper keepLastError;
    // Threads that arrive during the build wait here until it is finished, so the values applied
    // below cannot be cleared by it.
    InitOnceExecuteOnce(&tablesBuilt, buildTablesOnce, nullptr, nullptr);
    // Exchanging 0 for 0 changes nothing and serves as a read with a full barrier. Once the flag
    // is set, queries no longer take the lock here.
    if (!InterlockedCompareExchange(&tabletKept, 0, 0)) {
        TabletLockGuard lock;
        // Looked at again under the lock: another thread may have kept a description while this
        // one waited, and an older or empty one must not overwrite it.
        if (!tabletKept) {
            TabletValues values = readTablet(tablet);
            applyTablet(values);
            // A program started before the driver keeps the first real
            // description, not the empty one.
            if (described(values)) InterlockedExchange(&tabletKept, 1);
        }
    }
}

// False for a null pointer as well, since readTablet then gives zeros.
bool describesTablet(const TabletInfo* info) { return described(readTablet(info)); }

UINT queryInfo(UINT category, UINT index, void* output) {
    if (category == 0) return 424; // what the category-0 size query has always answered
    if (category == WTI_INTERFACE) return queryInterface(index, output);
    // All three categories answer from the same default context.
    if (category == WTI_DEFCONTEXT || category == WTI_DEFSYSCTX || category == WTI_DDCTXS)
        return queryContext(index, output);
    if (category == WTI_DEVICES) return queryDevice(index, output);
    // The lower bound is tested first, so the subtraction cannot wrap; categories 200 to 211 give
    // entries 0 to 11.
    if (category >= WTI_CURSORS && category < WTI_CURSORS + infoCursorCount)
        return queryCursor(cursorInfo[category - WTI_CURSORS], index, output);
    return 0;
}

void refreshInfoTables(const TabletInfo& info) {
    TabletLockGuard lock;
    // Applied without the test in described(), so an empty description sets these entries to 0.
    // While no tablet has been kept, the next initInfoTables reads the region again and replaces
    // them.
    applyTablet(readTablet(&info));
}
