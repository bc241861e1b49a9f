// One process of the stress run: the driver, putting pen reports as fast as
// it can, or an application that opens, closes, raises, enables and reads its
// contexts with every packet function. It loads the built wintab32.dll by
// full path, as the programs that use the library do, and reports to the
// controller through the control region.
//
//   wtstressworker driver <slot> <seed>
//   wtstressworker app <slot> <seed>
#include "stress/StressShared.h"

#include "contexts/ContextRecord.h"
#include "frame/Wintab.h"
#include "info/TabletInfo.h"
#include "shared/LoopArray.h"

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
    BOOL(WINAPI* init)(const TabletInfo*, const void*);
    void(WINAPI* uninit)();
    void(WINAPI* setTabletInfo)(const TabletInfo*);
    BOOL(WINAPI* isControlCursor)();
    int(WINAPI* put)(const PenReport*);
    void(WINAPI* onTimeout)(DWORD);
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
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dll(path);
    dll.resize(dll.find_last_of(L'\\') + 1);
    dll += L"wintab32.dll";
    HMODULE module = LoadLibraryW(dll.c_str());
    if (!module || !GetProcAddress(module, "qx_wintab_Init")) return false;
    resolve(module, api.openW, "WTOpenW");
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
    resolve(module, api.init, "qx_wintab_Init");
    resolve(module, api.uninit, "qx_wintab_Uninit");
    resolve(module, api.setTabletInfo, "qx_wintab_SetTabletInfo");
    resolve(module, api.isControlCursor, "qx_wintab_IsControlCursor");
    resolve(module, api.put, "qx_wintab_Put");
    resolve(module, api.onTimeout, "qx_wintab_OnTimeout");
    return true;
}

template <class T>
T* mapExisting(const wchar_t* name) {
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
    if (!mapping) return nullptr;
    // Kept for the life of the process.
    return static_cast<T*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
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
    *static_cast<volatile int*>(nullptr) = 1;
    std::abort();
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

void pumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// ---------------------------------------------------------------- driver

int runDriver() {
    if (!api.init || !api.put) return 3;
    TabletInfo info{};
    info.deviceId = deviceId;
    info.maxX = extent;
    info.maxY = extent;
    info.maxPressure = 1023;
    info.reportRate = 200;
    unsigned char cursorState[64] = {};
    if (!api.init(&info, cursorState)) return 4;
    me->ready = 1;
    uint32_t k = rng() & (extent - 1);
    unsigned untilTimeout = 100 + rng() % 900;
    while (!control->stop) {
        if (uint32_t command = me->command) lockFault(command);
        me->operation = 1;
        const PenReport report = reportFor(k);
        const uint32_t cursor = expectedFor(k).cursor;
        std::memcpy(cursorState + 52, &cursor, 4);
        const int result = api.put(&report);
        if (result < 0 || result > 2) VIOLATION("qx_wintab_Put returned %d", result);
        k = (k + 1) & (extent - 1);
        if (--untilTimeout == 0) {
            me->operation = 2;
            api.onTimeout(0);
            untilTimeout = 100 + rng() % 900;
        }
        if (rng() % 512 == 0) {
            me->operation = 3;
            api.setTabletInfo(&info);
            const BOOL control = api.isControlCursor();
            if (control != 0 && control != 1) VIOLATION("qx_wintab_IsControlCursor returned %d", control);
        }
        stepDone();
    }
    api.uninit();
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
std::vector<unsigned char> buffer((maxBatch + 2) * layoutSize(0x3FFF));
unsigned char* noAccessPage = nullptr;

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

void resetBuffer() { std::memset(buffer.data(), guardByte, buffer.size()); }

bool guardIntactFrom(size_t offset) {
    for (size_t i = offset; i < buffer.size(); ++i)
        if (buffer[i] != guardByte) return false;
    return true;
}

// Checks n packets read into the buffer in the layout pktData: each whole,
// and their serials consecutive from `first` (0: from whatever came first).
void checkPackets(const char* call, const OwnContext& c, int n, uint32_t first) {
    const uint32_t size = layoutSize(c.pktData);
    uint32_t expect = first;
    for (int i = 0; i < n; ++i) {
        ReadPacket r = parsePacket(c.pktData, buffer.data() + static_cast<size_t>(i) * size);
        me->packets += 1;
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
    // A full table gives up its lowest context, so an open never fails.
    if (!c.handle) VIOLATION("WTOpenW failed");
}

// The context still names a record (a later open elsewhere may evict it).
bool stillOpen(const OwnContext& c) {
    LOGCONTEXTW lc;
    return api.getW(c.handle, &lc) != 0;
}

void readSome(OwnContext& c) {
    const int which = static_cast<int>(rng() % 9);
    const int maximum = 1 + static_cast<int>(rng() % maxBatch);
    const uint32_t size = layoutSize(c.pktData);
    resetBuffer();
    switch (which) {
    case 0:
    case 1: {
        me->operation = 20;
        if (!api.packetsGet) break;
        int n = api.packetsGet(c.handle, maximum, buffer.data());
        if (n < 0 || n > maximum || n > 448) VIOLATION("WTPacketsGet(%d) returned %d", maximum, n);
        else checkPackets("WTPacketsGet", c, n, 0);
        break;
    }
    case 2: {
        me->operation = 21;
        if (!api.packetsPeek) break;
        int n = api.packetsPeek(c.handle, maximum, buffer.data());
        if (n < 0 || n > maximum || n > 448) VIOLATION("WTPacketsPeek(%d) returned %d", maximum, n);
        else checkPackets("WTPacketsPeek", c, n, 0);
        break;
    }
    case 3: {
        me->operation = 22;
        if (!api.queuePacketsEx || !api.packet) break;
        UINT oldest = 0, newest = 0;
        if (!api.queuePacketsEx(c.handle, &oldest, &newest)) break;
        if (newest + 1 < oldest || newest + 1 - oldest > 448) {
            VIOLATION("WTQueuePacketsEx gave %u..%u", oldest, newest);
            break;
        }
        if (newest < oldest) break;
        UINT serial = oldest + rng() % (newest - oldest + 1);
        if (api.packet(c.handle, serial, buffer.data())) checkPackets("WTPacket", c, 1, serial);
        else if (!guardIntactFrom(0)) VIOLATION("WTPacket wrote a packet and failed");
        break;
    }
    case 4:
    case 5: {
        me->operation = which == 4 ? 23 : 24;
        auto data = which == 4 ? api.dataGet : api.dataPeek;
        if (!data || !api.queuePacketsEx) break;
        UINT oldest = 0, newest = 0;
        if (!api.queuePacketsEx(c.handle, &oldest, &newest)) break;
        UINT begin = oldest + rng() % 8, end = begin + rng() % 96;
        int copied = -7;
        int total = data(c.handle, begin, end, maximum, buffer.data(), &copied);
        const char* call = which == 4 ? "WTDataGet" : "WTDataPeek";
        if (copied == -7) {
            if (!guardIntactFrom(0)) VIOLATION("%s copied without telling", call);
        } else if (copied < 0 || copied > maximum || copied > total || total > 448) {
            VIOLATION("%s(%u, %u, %d) gave %d of %d", call, begin, end, maximum, copied, total);
        } else {
            checkPackets(call, c, copied, 0);
            if (copied > 0) {
                ReadPacket firstPacket = parsePacket(c.pktData, buffer.data());
                ReadPacket lastPacket = parsePacket(c.pktData, buffer.data() + static_cast<size_t>(copied - 1) * size);
                if (firstPacket.fields.pkSerialNumber < begin || lastPacket.fields.pkSerialNumber > end)
                    VIOLATION("%s(%u, %u) copied serials %u..%u", call, begin, end, firstPacket.fields.pkSerialNumber,
                              lastPacket.fields.pkSerialNumber);
            }
        }
        break;
    }
    case 6: {
        me->operation = 25;
        if (!api.queueSizeSet || !api.queueSizeGet) break;
        int wanted = static_cast<int>(rng() % 2000) - 100;
        if (api.queueSizeSet(c.handle, wanted)) {
            // Reported as a size the ring can hold.
            const int expected = wanted < 0 ? 0 : wanted > 448 ? 448 : wanted;
            int got = api.queueSizeGet(c.handle);
            if (got != expected && stillOpen(c)) VIOLATION("WTQueueSizeGet gave %d after setting %d", got, wanted);
        }
        break;
    }
    case 7: {
        me->operation = 26;
        if (!api.packetsPeek) break;
        int queued = api.packetsPeek(c.handle, 0, nullptr);
        if (queued < 0 || queued > 448) VIOLATION("WTPacketsPeek counted %d queued", queued);
        break;
    }
    default: {
        me->operation = 27;
        UINT size = api.infoW(WTI_DEFCONTEXT, 0, nullptr);
        if (size != sizeof(LOGCONTEXTW)) VIOLATION("WTInfoW(WTI_DEFCONTEXT, 0) is %u", size);
        wchar_t name[64] = {};
        if (api.infoW(WTI_INTERFACE, IFC_WINTABID, name) != 34) VIOLATION("WTInfoW(IFC_WINTABID) size");
        break;
    }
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
            me->holding = 1;
            api.packetsGet(c->handle, maxBatch, noAccessPage);
            me->holding = 0;
        }
        pumpMessages();
    }
    // No packet came our way: crash holding the lock instead.
    lockFault(commandCrashRing);
}

int runApp() {
    if (!api.openW) return 3;
    noAccessPage = static_cast<unsigned char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WTStressWindow";
    RegisterClassW(&wc);
    for (int i = 0; i < 2; ++i) {
        wchar_t title[64];
        wsprintfW(title, L"stress application %d window %d", slotIndex, i);
        OwnContext c;
        c.window = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                                   wc.hInstance, nullptr);
        contexts.push_back(c);
    }
    me->ready = 1;
    while (!control->stop) {
        if (uint32_t command = me->command) {
            if (command == commandCrashInCopy) crashInCopy();
            else lockFault(command);
        }
        pumpMessages();
        OwnContext& own = contexts[rng() % contexts.size()];
        const unsigned roll = rng() % 100;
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
        } else {
            readSome(own);
        }
        stepDone();
    }
    for (auto& c : contexts)
        if (c.handle) api.close(c.handle);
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
    control = [] {
        HANDLE mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, controlRegionName);
        return mapping ? static_cast<Control*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    }();
    if (!control || slotIndex < 0 || slotIndex >= slotCount) return 2;
    me = &control->slots[slotIndex];
    if (!loadLibrary()) {
        std::fprintf(stderr, "worker %d: wintab32.dll does not load\n", slotIndex);
        return 5;
    }
    table = mapExisting<ContextRegion>(L"QXContextManager_WINTAB32");
    ring = mapExisting<RingRegion>(L"QXRoundArray_WINTAB32");
    if (!table || !ring) return 6;
    return role == L"driver" ? runDriver() : runApp();
}
