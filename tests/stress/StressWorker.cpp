// One process of the stress run: the driver, putting pen reports as fast as
// it can, or an application that opens, closes, raises, enables and reads its
// contexts with every packet function. It loads the built wintab32.dll by
// full path, as the programs that use the library do, and reports to the
// controller through the control region.
//
//   wtstressworker driver <slot> <seed>
//   wtstressworker app <slot> <seed>
//   wtstressworker hostile <slot> <seed>   (StressHostile.cpp)
#include "stress/StressShared.h"

#include "common/NotReady.h"
#include "common/OurLibrary.h"
#include "common/PlainWindow.h"
#include "common/Program.h"
#include "frame/Wintab.h"
#include "producer/DriverCursorState.h"
#include "producer/DriverExports.h"
#include "shared/ContextRecord.h"
#include "shared/LoopArray.h"
#include "shared/TabletInfo.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace WT::stress;

namespace {

struct Api {
    HCTX(WINAPI* openW)(HWND, LOGCONTEXTW*, BOOL);
    HCTX(WINAPI* openA)(HWND, LOGCONTEXTA*, BOOL);
    BOOL(WINAPI* getA)(HCTX, LOGCONTEXTA*);
    BOOL(WINAPI* setA)(HCTX, LOGCONTEXTA*);
    UINT(WINAPI* infoA)(UINT, UINT, LPVOID);
    BOOL(WINAPI* extGet)(HCTX, UINT, LPVOID);
    BOOL(WINAPI* extSet)(HCTX, UINT, LPVOID);
    BOOL(WINAPI* save)(HCTX, LPVOID);
    BOOL(WINAPI* config)(HCTX, HWND);
    HCTX(WINAPI* restore)(HWND, LPVOID, BOOL);
    HMGR(WINAPI* mgrOpen)(HWND, UINT);
    BOOL(WINAPI* mgrClose)(HMGR);
    BOOL(WINAPI* mgrCsrButtonMap)(HMGR, UINT, LPBYTE, LPBYTE);
    LRESULT(WINAPI* mgrPacketHookDefProc)(int, WPARAM, LPARAM, LPVOID);
    BOOL(WINAPI* close)(HCTX);
    BOOL(WINAPI* enable)(HCTX, BOOL);
    BOOL(WINAPI* overlap)(HCTX, BOOL);
    BOOL(WINAPI* getW)(HCTX, LOGCONTEXTW*);
    BOOL(WINAPI* setW)(HCTX, LOGCONTEXTW*);
    UINT(WINAPI* infoW)(UINT, UINT, LPVOID);
    int(WINAPI* packetsGet)(HCTX, int, LPVOID);
    BOOL(WINAPI* packet)(HCTX, UINT, LPVOID);
    int(WINAPI* packetsPeek)(HCTX, int, LPVOID);
    int(WINAPI* dataGet)(HCTX, UINT, UINT, int, LPVOID, LPINT);
    int(WINAPI* dataPeek)(HCTX, UINT, UINT, int, LPVOID, LPINT);
    BOOL(WINAPI* queuePacketsEx)(HCTX, UINT*, UINT*);
    int(WINAPI* queueSizeGet)(HCTX);
    BOOL(WINAPI* queueSizeSet)(HCTX, int);
    WT::DriverInterface driver;
};

Api api{};
Control* control = nullptr;
Slot* me = nullptr;
int slotIndex = 0;
ContextRegion* table = nullptr;
RingRegion* ring = nullptr;
std::mt19937 rng;

template <class F>
void resolve(HMODULE dll, F& function, const char* name) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

bool loadLibrary() {
    WT::OurLibrary library;
    if (library.open(WT::besideProgram(L"wintab32.dll")) != WT::OurLibrary::Outcome::loaded) return false;
    // Loaded to the end of the process, as the programs that use it keep it.
    const HMODULE module = library.keep();
    resolve(module, api.openW, "WTOpenW");
    resolve(module, api.openA, "WTOpenA");
    resolve(module, api.getA, "WTGetA");
    resolve(module, api.setA, "WTSetA");
    resolve(module, api.infoA, "WTInfoA");
    resolve(module, api.extGet, "WTExtGet");
    resolve(module, api.extSet, "WTExtSet");
    resolve(module, api.save, "WTSave");
    resolve(module, api.config, "WTConfig");
    resolve(module, api.restore, "WTRestore");
    resolve(module, api.mgrOpen, "WTMgrOpen");
    resolve(module, api.mgrClose, "WTMgrClose");
    resolve(module, api.mgrCsrButtonMap, "WTMgrCsrButtonMap");
    resolve(module, api.mgrPacketHookDefProc, "WTMgrPacketHookDefProc");
    resolve(module, api.close, "WTClose");
    resolve(module, api.enable, "WTEnable");
    resolve(module, api.overlap, "WTOverlap");
    resolve(module, api.getW, "WTGetW");
    resolve(module, api.setW, "WTSetW");
    resolve(module, api.infoW, "WTInfoW");
    resolve(module, api.packetsGet, "WTPacketsGet");
    resolve(module, api.packet, "WTPacket");
    resolve(module, api.packetsPeek, "WTPacketsPeek");
    resolve(module, api.dataGet, "WTDataGet");
    resolve(module, api.dataPeek, "WTDataPeek");
    resolve(module, api.queuePacketsEx, "WTQueuePacketsEx");
    resolve(module, api.queueSizeGet, "WTQueueSizeGet");
    resolve(module, api.queueSizeSet, "WTQueueSizeSet");
    // What is missing stays null; the driver role checks before it starts.
    api.driver.bind(module);
    return true;
}

unsigned notes = 0;

void note(const char* kind, const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
void note(const char* kind, const char* format, ...) {
    if (++notes > 8) return;
    char text[300];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "worker %d (%lu): %s: %s\n", slotIndex, GetCurrentProcessId(), kind, text);
    std::fflush(stderr);
}

#define VIOLATION(...)           \
    do {                         \
        me->violations += 1;     \
        note("violation", __VA_ARGS__); \
    } while (0)

void stepDone() {
    me->operations += 1;
    me->progress += 1;
}

// Takes a lock word the way the library does (the holder's process id in
// it), giving up after a while: the word may be left by a dead holder that
// only the library's own waiters take over.
bool takeLockWord(volatile uint32_t* word) {
    const LONG id = static_cast<LONG>(GetCurrentProcessId());
    ULONGLONG deadline = GetTickCount64() + 3000;
    while (InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(word), id, 0) != 0) {
        if (GetTickCount64() > deadline) return false;
        Sleep(0);
    }
    return true;
}

[[noreturn]] void crashNow() {
    me->crashing = 1;
    *static_cast<volatile int*>(nullptr) = 1;
    std::abort();
}

// Our own filter, installed before the library is loaded, so the library's
// filter runs first and hands the crash on to it.
volatile LONG lingerAfterCrash = 0;

LONG WINAPI lingeringFilter(EXCEPTION_POINTERS*) {
    if (!lingerAfterCrash) return EXCEPTION_CONTINUE_SEARCH;
    if (me) me->lingering = 1;
    for (;;) Sleep(1000);
}

// Faults asked for by the controller; it terminates a holder itself.
void lockFault(uint32_t command) {
    volatile uint32_t* word = (command == commandHoldTable || command == commandCrashTable) ? &table->tableLock
                                                                                            : &ring->ringLock;
    if (!takeLockWord(word)) {
        me->command = commandNone;
        return;
    }
    me->holding = 1;
    if (command == commandCrashTable || command == commandCrashRing) crashNow();
    for (;;) Sleep(1000);
}

bool hostileRun() { return control->hostile != 0; }

// This worker's windows, and whether a context of its own may be on each.
struct OwnWindow {
    HWND window;
    bool hasContext;
};
std::vector<OwnWindow> ownWindows;

// A window that never gets a context: nothing may be posted to it.
HWND bareWindow(const wchar_t* className) {
    HWND window = WT::makePlainWindow(className, L"stress window without a context");
    if (!window) {
        char who[40];
        std::snprintf(who, sizeof who, "stress worker %d", slotIndex);
        WT::endNotReady(who);
    }
    ownWindows.push_back({window, false});
    return window;
}

// Messages nobody asked for are counted and not dispatched.
void pumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        bool stray = false;
        for (const OwnWindow& w : ownWindows)
            if (msg.hwnd == w.window && strayMessage(msg.message, w.hasContext)) stray = true;
        if (!stray) {
            DispatchMessageW(&msg);
            continue;
        }
        me->strays += 1;
        note("stray message", "%#x (%#lx, %#lx) to window %p", msg.message, static_cast<unsigned long>(msg.wParam),
             static_cast<unsigned long>(msg.lParam), static_cast<void*>(msg.hwnd));
    }
}

// ---------------------------------------------------------------- driver

int runDriver() {
    if (!api.driver.init || !api.driver.put) return 3;
    TabletInfo info{};
    info.deviceId = deviceId;
    info.maxX = extent;
    info.maxY = extent;
    info.maxPressure = 1023;
    info.reportRate = 200;
    DriverCursorRecord cursorState;
    if (!api.driver.init(&info, &cursorState)) return 4;
    // The driver opens no context: its window must receive nothing.
    bareWindow(L"WTStressDriverWindow");
    me->ready = 1;
    uint32_t k = rng() & (extent - 1);
    unsigned untilTimeout = 100 + rng() % 900;
    while (!control->stop) {
        if (uint32_t command = me->command) {
            if (command == commandCrashLinger) {
                InterlockedExchange(&lingerAfterCrash, 1);
                command = commandCrashTable + rng() % 2;
            }
            lockFault(command);
        }
        me->operation = 1;
        const PenReport report = reportFor(k);
        const uint32_t cursor = expectedFor(k).cursor;
        cursorState.setCursor(cursor);
        const int result = api.driver.put(&report);
        if (result < 0 || result > 2) VIOLATION("qx_wintab_Put returned %d", result);
        k = (k + 1) & (extent - 1);
        if (--untilTimeout == 0) {
            me->operation = 2;
            api.driver.onTimeout(0);
            untilTimeout = 100 + rng() % 900;
        }
        if (rng() % 64 == 0) pumpMessages();
        if (rng() % 512 == 0) {
            me->operation = 3;
            api.driver.setTabletInfo(&info);
            const BOOL control = api.driver.isControlCursor();
            if (control != 0 && control != 1) VIOLATION("qx_wintab_IsControlCursor returned %d", control);
        }
        stepDone();
    }
    api.driver.uninit();
    return 0;
}

// ----------------------------------------------------------- application

constexpr int maxBatch = 64;
constexpr unsigned char guardByte = 0xA5;

struct OwnContext {
    HWND window = nullptr;
    HCTX handle = nullptr;
    uint32_t pktData = 0;
};

std::vector<OwnContext> contexts;
// The packet buffer, with guard bytes before it and after the largest read.
constexpr size_t leadGuard = 64;
std::vector<unsigned char> storage(leadGuard + (maxBatch + 2) * layoutSize(0x3FFF));
unsigned char* const buffer = storage.data() + leadGuard;
unsigned char* noAccessPage = nullptr;

// Any other buffer handed to the library, with guard bytes on both sides.
class Guarded {
public:
    explicit Guarded(size_t size) : bytes_(guard + size + guard, guardByte) {}
    unsigned char* data() { return bytes_.data() + guard; }
    // Nothing written before the buffer, past `written` bytes in it, or after it.
    bool intact(size_t written) const {
        for (size_t i = 0; i < bytes_.size(); ++i)
            if ((i < guard || i >= guard + written) && bytes_[i] != guardByte) return false;
        return true;
    }

private:
    static constexpr size_t guard = 64;
    std::vector<unsigned char> bytes_;
};

uint32_t randomPktData() {
    // x and the serial always, so every packet can be checked and placed.
    return (rng() & 0x3FFF) | bitX | bitSerial;
}

LOGCONTEXTW stressContext(uint32_t pktData) {
    LOGCONTEXTW c{};
    lstrcpyW(c.lcName, L"stress");
    c.lcOptions = CXO_MESSAGES;
    if (rng() & 1) c.lcOptions |= CXO_CSRMESSAGES;
    if (rng() & 1) c.lcOptions |= CXO_SYSTEM;
    c.lcMsgBase = WT_DEFBASE;
    c.lcPktData = pktData;
    c.lcMoveMask = pktData;
    c.lcBtnDnMask = c.lcBtnUpMask = 0xFFFFFFFF;
    // Mapping that leaves tablet coordinates as they are: either no input
    // extent at all, or equal extents with y counted downwards.
    if (rng() & 1) {
        c.lcInExtX = c.lcInExtY = 0;
        c.lcOutExtX = 1920;
        c.lcOutExtY = 1080;
    } else {
        c.lcInExtX = c.lcInExtY = extent;
        c.lcOutExtX = extent;
        c.lcOutExtY = -extent;
    }
    c.lcSensX = c.lcSensY = c.lcSensZ = 0x10000;
    return c;
}

void resetBuffer() { std::memset(storage.data(), guardByte, storage.size()); }

// Nothing written before the buffer, nor from `offset` on.
bool guardIntactFrom(size_t offset) {
    for (size_t i = 0; i < storage.size(); ++i)
        if ((i < leadGuard || i >= leadGuard + offset) && storage[i] != guardByte) return false;
    return true;
}

// Checks n packets read into the buffer in the layout pktData: each whole,
// and their serials consecutive from `first` (0: from whatever came first).
void checkPackets(const char* call, const OwnContext& c, int n, uint32_t first) {
    const uint32_t size = layoutSize(c.pktData);
    uint32_t expect = first;
    for (int i = 0; i < n; ++i) {
        ReadPacket r = parsePacket(c.pktData, buffer + static_cast<size_t>(i) * size);
        me->packets += 1;
        // The hostile process writes into the ring's slots too.
        if (hostileRun()) continue;
        std::string fault = packetFault(r);
        if (!fault.empty()) {
            me->torn += 1;
            note("torn packet", "%s: packet %d of %d, serial %u: %s", call, i, n, r.fields.pkSerialNumber,
                 fault.c_str());
        }
        if (expect != 0 && r.fields.pkSerialNumber != expect)
            VIOLATION("%s: packet %d has serial %u, expected %u", call, i, r.fields.pkSerialNumber, expect);
        expect = r.fields.pkSerialNumber + 1;
    }
    if (!guardIntactFrom(static_cast<size_t>(n) * size))
        VIOLATION("%s: wrote past %d packets of %u bytes", call, n, size);
}

OwnContext* pickContext() {
    std::vector<OwnContext*> open;
    for (auto& c : contexts)
        if (c.handle) open.push_back(&c);
    if (open.empty()) return nullptr;
    return open[rng() % open.size()];
}

void openContext(OwnContext& c) {
    c.pktData = randomPktData();
    LOGCONTEXTW lc = stressContext(c.pktData);
    c.handle = api.openW(c.window, &lc, rng() % 4 != 0);
    // A full table gives up its lowest context, so an open never fails, but
    // for a table that another process rewrites while the open runs.
    if (!c.handle && !hostileRun()) VIOLATION("WTOpenW failed");
}

// The context still names a record (a later open elsewhere may evict it).
// In a hostile run any record may change at any time: nothing is concluded.
bool stillOpen(const OwnContext& c) {
    LOGCONTEXTW lc;
    return !hostileRun() && api.getW(c.handle, &lc) != 0;
}

enum class ReadKind { get, peek };

bool knownToTable(const OwnContext& c) {
    LOGCONTEXTW lc;
    return api.getW(c.handle, &lc) != 0;
}

// WTPacketsGet or WTPacketsPeek of up to `maximum` packets.
void readBatch(OwnContext& c, ReadKind kind, int maximum) {
    const bool get = kind == ReadKind::get;
    me->operation = get ? 20 : 21;
    auto read = get ? api.packetsGet : api.packetsPeek;
    const char* call = get ? "WTPacketsGet" : "WTPacketsPeek";
    if (!read) return;
    int n = read(c.handle, maximum, buffer);
    if (n < 0 || n > maximum || n > 448) VIOLATION("%s(%d) returned %d", call, maximum, n);
    else checkPackets(call, c, n, 0);
}

// WTPacket of a serial that WTQueuePacketsEx says is queued.
void readOneSerial(OwnContext& c) {
    me->operation = 22;
    if (!api.queuePacketsEx || !api.packet) return;
    UINT oldest = 0, newest = 0;
    if (!api.queuePacketsEx(c.handle, &oldest, &newest)) return;
    if (newest + 1 < oldest || newest + 1 - oldest > 448) {
        VIOLATION("WTQueuePacketsEx gave %u..%u", oldest, newest);
        return;
    }
    if (newest < oldest) return;
    UINT serial = oldest + rng() % (newest - oldest + 1);
    if (api.packet(c.handle, serial, buffer)) checkPackets("WTPacket", c, 1, serial);
    else if (!guardIntactFrom(0)) VIOLATION("WTPacket wrote a packet and failed");
}

// WTDataGet or WTDataPeek of a range near the oldest queued packet.
void readRange(OwnContext& c, ReadKind kind, int maximum) {
    const bool get = kind == ReadKind::get;
    me->operation = get ? 23 : 24;
    auto data = get ? api.dataGet : api.dataPeek;
    if (!data || !api.queuePacketsEx) return;
    UINT oldest = 0, newest = 0;
    if (!api.queuePacketsEx(c.handle, &oldest, &newest)) return;
    UINT begin = oldest + rng() % 8, end = begin + rng() % 96;
    int copied = -7;
    int total = data(c.handle, begin, end, maximum, buffer, &copied);
    const char* call = get ? "WTDataGet" : "WTDataPeek";
    if (copied == -7) {
        if (!guardIntactFrom(0)) VIOLATION("%s copied without telling", call);
        return;
    }
    if (copied < 0 || copied > maximum || copied > total || total > 448) {
        VIOLATION("%s(%u, %u, %d) gave %d of %d", call, begin, end, maximum, copied, total);
        return;
    }
    checkPackets(call, c, copied, 0);
    if (copied > 0 && !hostileRun()) {
        const uint32_t size = layoutSize(c.pktData);
        ReadPacket firstPacket = parsePacket(c.pktData, buffer);
        ReadPacket lastPacket = parsePacket(c.pktData, buffer + static_cast<size_t>(copied - 1) * size);
        if (firstPacket.fields.pkSerialNumber < begin || lastPacket.fields.pkSerialNumber > end)
            VIOLATION("%s(%u, %u) copied serials %u..%u", call, begin, end, firstPacket.fields.pkSerialNumber,
                      lastPacket.fields.pkSerialNumber);
    }
}

// WTQueueSizeSet, then WTQueueSizeGet reports the size this process set,
// whatever another process wrote into the record meanwhile.
void resizeQueue(OwnContext& c) {
    me->operation = 25;
    if (!api.queueSizeSet || !api.queueSizeGet) return;
    int wanted = static_cast<int>(rng() % 2000) - 100;
    if (!api.queueSizeSet(c.handle, wanted)) return;
    int got = api.queueSizeGet(c.handle);
    if (got != wanted && stillOpen(c)) VIOLATION("WTQueueSizeGet gave %d after setting %d", got, wanted);
}

void countQueued(OwnContext& c) {
    me->operation = 26;
    if (!api.packetsPeek) return;
    int queued = api.packetsPeek(c.handle, 0, nullptr);
    if (queued < 0 || queued > 448) VIOLATION("WTPacketsPeek counted %d queued", queued);
}

void askInfo() {
    me->operation = 27;
    UINT size = api.infoW(WTI_DEFCONTEXT, 0, nullptr);
    if (size != sizeof(LOGCONTEXTW)) VIOLATION("WTInfoW(WTI_DEFCONTEXT, 0) is %u", size);
    wchar_t name[64] = {};
    if (api.infoW(WTI_INTERFACE, IFC_WINTABID, name) != 34) VIOLATION("WTInfoW(IFC_WINTABID) size");
}

void readSome(OwnContext& c) {
    const int which = static_cast<int>(rng() % 9);
    const int maximum = 1 + static_cast<int>(rng() % maxBatch);
    resetBuffer();
    switch (which) {
    case 0:
    case 1: readBatch(c, ReadKind::get, maximum); break;
    case 2: readBatch(c, ReadKind::peek, maximum); break;
    case 3: readOneSerial(c); break;
    case 4: readRange(c, ReadKind::get, maximum); break;
    case 5: readRange(c, ReadKind::peek, maximum); break;
    case 6: resizeQueue(c); break;
    case 7: countQueued(c); break;
    default: askInfo(); break;
    }
}

// Crashes inside the library while it copies packets under the ring lock:
// the buffer is an address that cannot be written.
void crashInCopy() {
    for (int attempt = 0; attempt < 40 && api.packetsGet && api.packetsPeek; ++attempt) {
        OwnContext* c = pickContext();
        if (!c) break;
        SetForegroundWindow(c->window);
        api.overlap(c->handle, TRUE);
        Sleep(5);
        if (api.packetsPeek(c->handle, 0, nullptr) > 0) {
            me->holding = me->crashing = 1;
            api.packetsGet(c->handle, maxBatch, noAccessPage);
            // The ring was emptied meanwhile: nothing was copied.
            me->holding = me->crashing = 0;
        }
        pumpMessages();
    }
    // No packet came our way: crash holding the lock instead.
    lockFault(commandCrashRing);
}

void closeContexts() {
    for (auto& c : contexts)
        if (c.handle) {
            api.close(c.handle);
            c.handle = nullptr;
        }
    me->idle = control->appsStop;
    Sleep(2);
}

// The information exports: the size first, then the answer into a buffer of
// exactly that size, which is all that may be written.
void askInformation() {
    static const UINT queries[][2] = {{WTI_INTERFACE, IFC_WINTABID}, {WTI_INTERFACE, IFC_SPECVERSION},
                                      {WTI_DEVICES, DVC_NAME},       {WTI_DEVICES, DVC_X},
                                      {WTI_DEVICES, DVC_NPRESSURE},  {WTI_DEVICES, 0},
                                      {WTI_CURSORS, CSR_NAME},       {WTI_CURSORS + 1, 0},
                                      {WTI_DEFCONTEXT, 0},           {WTI_DEFSYSCTX, 0},
                                      {WTI_STATUS, 0},               {0, 0}};
    for (const auto& q : queries) {
        for (auto info : {api.infoW, api.infoA}) {
            if (!info) continue;
            const UINT size = info(q[0], q[1], nullptr);
            if (size > 8192) {
                VIOLATION("WTInfo(%u, %u) needs %u bytes", q[0], q[1], size);
                continue;
            }
            Guarded out(size);
            const UINT written = info(q[0], q[1], out.data());
            if (written > size || !out.intact(written))
                VIOLATION("WTInfo(%u, %u) wrote %u bytes of %u, or outside them", q[0], q[1], written, size);
        }
    }
}

// Every other export an application may call, each buffer between guards.
void callEveryExport(OwnContext& c) {
    me->operation = 30;
    askInformation();
    me->operation = 31;
    Guarded wide(sizeof(LOGCONTEXTW)), ansi(sizeof(LOGCONTEXTA));
    const BOOL gotW = api.getW(c.handle, reinterpret_cast<LOGCONTEXTW*>(wide.data()));
    const BOOL gotA = api.getA ? api.getA(c.handle, reinterpret_cast<LOGCONTEXTA*>(ansi.data())) : FALSE;
    if (!wide.intact(gotW ? sizeof(LOGCONTEXTW) : 0)) VIOLATION("WTGetW wrote outside its structure");
    if (!ansi.intact(gotA ? sizeof(LOGCONTEXTA) : 0)) VIOLATION("WTGetA wrote outside its structure");
    if (gotW) {
        LOGCONTEXTW lc;
        std::memcpy(&lc, wide.data(), sizeof lc);
        if (lc.lcPktData != c.pktData && !hostileRun()) VIOLATION("WTGetW gave layout %#x, set %#x", lc.lcPktData, c.pktData);
        if (api.setW(c.handle, &lc)) c.pktData = lc.lcPktData;
    }
    if (gotA && api.setA) {
        LOGCONTEXTA lc;
        std::memcpy(&lc, ansi.data(), sizeof lc);
        if (api.setA(c.handle, &lc)) c.pktData = lc.lcPktData;
    }
    me->operation = 32;
    if (api.openA) {
        LOGCONTEXTA lc{};
        lstrcpyA(lc.lcName, "stress ansi");
        lc.lcMsgBase = WT_DEFBASE;
        lc.lcPktData = randomPktData();
        if (HCTX extra = api.openA(c.window, &lc, FALSE)) api.close(extra);
    }
    Guarded oldest(sizeof(UINT)), newest(sizeof(UINT)), count(sizeof(int)), data(64);
    if (api.queuePacketsEx(c.handle, reinterpret_cast<UINT*>(oldest.data()), reinterpret_cast<UINT*>(newest.data()))) {
        UINT o = 0, n = 0;
        std::memcpy(&o, oldest.data(), 4);
        std::memcpy(&n, newest.data(), 4);
        if (n + 1 < o || n + 1 - o > 448) VIOLATION("WTQueuePacketsEx gave %u..%u", o, n);
    }
    if (!oldest.intact(sizeof(UINT)) || !newest.intact(sizeof(UINT))) VIOLATION("WTQueuePacketsEx wrote outside");
    resetBuffer();
    const int maximum = 1 + static_cast<int>(rng() % maxBatch);
    const int total = api.dataPeek(c.handle, 0, 0xFFFFFFFFu, maximum, buffer, reinterpret_cast<LPINT>(count.data()));
    int copied = 0;
    std::memcpy(&copied, count.data(), sizeof copied);
    if (count.intact(0)) copied = 0;  // not written
    if (total < 0 || total > 448 || copied < 0 || copied > maximum || !count.intact(sizeof(int)) ||
        !guardIntactFrom(static_cast<size_t>(copied) * layoutSize(c.pktData)))
        VIOLATION("WTDataPeek gave %d of %d, or wrote outside", copied, total);
    me->operation = 33;
    if (api.extGet(c.handle, 0, data.data()) || api.extSet(c.handle, 0, data.data()) || api.save(c.handle, data.data()) ||
        api.config(c.handle, c.window) || api.restore(c.window, data.data(), TRUE) || !data.intact(0))
        VIOLATION("a call that is not offered answered or wrote");
    Guarded logical(32), system(32);
    HMGR manager = api.mgrOpen(c.window, WT_DEFBASE);
    api.mgrCsrButtonMap(manager, 0, logical.data(), system.data());
    api.mgrClose(manager);
    api.mgrPacketHookDefProc(0, 0, 0, nullptr);
    if (!logical.intact(0) || !system.intact(0)) VIOLATION("a manager call wrote into its maps");
}

// The two windows this worker opens its contexts in, and one without a context.
void makeWindows() {
    for (int i = 0; i < 2; ++i) {
        wchar_t title[64];
        wsprintfW(title, L"stress application %d window %d", slotIndex, i);
        OwnContext c;
        c.window = WT::makePlainWindow(L"WTStressWindow", title, WS_OVERLAPPEDWINDOW, nullptr, 200);
        // Without a window no open can succeed: not a fault of the library.
        if (!c.window) {
            char who[40];
            std::snprintf(who, sizeof who, "stress worker %d", slotIndex);
            WT::endNotReady(who);
        }
        contexts.push_back(c);
        ownWindows.push_back({c.window, true});
    }
    bareWindow(L"WTStressBareWindow");
}

// A fault the controller asked for.
void obey(uint32_t command) {
    if (command == commandCrashLinger) {
        InterlockedExchange(&lingerAfterCrash, 1);
        command = rng() % 2 ? commandCrashInCopy : commandCrashTable + rng() % 2;
    }
    if (command == commandCrashInCopy) crashInCopy();
    else lockFault(command);
}

// One random step on one of the worker's contexts.
void stepOn(OwnContext& own) {
    const unsigned roll = rng() % 100;
    // A context the hostile process has destroyed is opened again.
    if (hostileRun() && own.handle && roll == 99 && !knownToTable(own)) {
        api.close(own.handle);
        own.handle = nullptr;
    }
    if (!own.handle) {
        me->operation = 10;
        openContext(own);
    } else if (roll < 3) {
        me->operation = 11;
        BOOL closed = api.close(own.handle);
        if (!closed && stillOpen(own)) VIOLATION("WTClose failed on an open context");
        own.handle = nullptr;
    } else if (roll < 6) {
        me->operation = 12;
        if (!api.enable(own.handle, rng() % 3 != 0) && stillOpen(own)) VIOLATION("WTEnable failed on an open context");
    } else if (roll < 12) {
        me->operation = 13;
        if (!api.overlap(own.handle, rng() % 4 != 0) && stillOpen(own))
            VIOLATION("WTOverlap failed on an open context");
    } else if (roll < 18) {
        me->operation = 14;
        SetForegroundWindow(own.window);
    } else if (roll < 20) {
        me->operation = 15;
        LOGCONTEXTW lc;
        if (api.getW(own.handle, &lc)) {
            uint32_t pktData = randomPktData();
            lc.lcPktData = pktData;
            if (api.setW(own.handle, &lc)) own.pktData = pktData;
        }
    } else if (roll < 21) {
        me->operation = 16;
        // Empties the ring for everybody.
        if (api.packetsGet) api.packetsGet(own.handle, 0, nullptr);
    } else if (roll < 24) {
        callEveryExport(own);
    } else {
        readSome(own);
    }
}

int runApp() {
    if (!api.openW) return 3;
    noAccessPage = static_cast<unsigned char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
    makeWindows();
    me->ready = 1;
    while (!control->stop) {
        if (uint32_t command = me->command) obey(command);
        pumpMessages();
        if (control->appsStop) {
            closeContexts();
            continue;
        }
        stepOn(contexts[rng() % contexts.size()]);
        stepDone();
    }
    closeContexts();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc < 4) {
        std::fprintf(stderr, "usage: wtstressworker driver|app <slot> <seed>\n");
        return 64;
    }
    const std::wstring role = argv[1];
    slotIndex = static_cast<int>(std::wcstoul(argv[2], nullptr, 10));
    rng.seed(static_cast<uint32_t>(std::wcstoul(argv[3], nullptr, 0)));
    control = mapForLife<Control>(controlRegionName);
    if (!control || slotIndex < 0 || slotIndex >= slotCount) return 2;
    me = &control->slots[slotIndex];
    // The hostile process is any process of the user: it never loads the library.
    if (role == L"hostile") return runHostile(*control, *me, static_cast<uint32_t>(std::wcstoul(argv[3], nullptr, 0)));
    SetUnhandledExceptionFilter(lingeringFilter);
    if (!loadLibrary()) {
        std::fprintf(stderr, "worker %d: wintab32.dll does not load\n", slotIndex);
        return 5;
    }
    table = mapForLife<ContextRegion>(contextRegionName);
    ring = mapForLife<RingRegion>(ringRegionName);
    if (!table || !ring) return 6;
    return role == L"driver" ? runDriver() : runApp();
}
