// The worker processes: applications in their roles, the lock waiter and the
// timed putter.
#include "BenchSupport.h"

#include <cstring>
#include <vector>

namespace bench {

namespace {

// The full record in this width: a 64-bit program's handle is 8 bytes, and
// the record is padded to 80.
constexpr size_t handleExtra = sizeof(void*) - 4;
constexpr size_t fullPacketSize = sizeof(void*) == 8 ? 80 : 72;
constexpr size_t serialOffset = 16 + handleExtra;
constexpr size_t xOffset = 28 + handleExtra;
constexpr size_t timeOffset = 8 + handleExtra;

uint32_t field(const unsigned char* packet, size_t offset) {
    uint32_t v;
    std::memcpy(&v, packet + offset, sizeof v);
    return v;
}

HWND driverWindow() { return reinterpret_cast<HWND>(static_cast<intptr_t>(control().driverWindow)); }

// The counting role: every queued packet is read, and the driver's running
// number in x tells lost packets from received ones.
void countPackets(Library& lib, HCTX ctx, std::vector<unsigned char>& buffer) {
    Control& c = control();
    for (;;) {
        int n = lib.WTPacketsGet(ctx, 448, buffer.data());
        if (n <= 0) return;
        const DWORD now = GetTickCount();
        for (int i = 0; i < n; ++i) {
            const unsigned char* p = &buffer[fullPacketSize * static_cast<size_t>(i)];
            const LONG x = static_cast<LONG>(field(p, xOffset));
            if (x == c.lastX + 1)
                ;
            else if (x > c.lastX + 1)
                c.gaps += x - c.lastX - 1;
            else
                c.wrongX += 1;
            c.lastX = x;
            c.lastSerial = static_cast<LONG>(field(p, serialOffset));
            c.received += 1;
            const LONG64 delay = static_cast<LONG64>(now - field(p, timeOffset));
            if (delay > c.maxReadDelay) c.maxReadDelay = delay;
        }
    }
}

void handleMessage(Library& lib, HCTX ctx, const MSG& m, LONG role, std::vector<unsigned char>& buffer) {
    if (m.message == WT_DEFBASE + WT_PACKET_OFFSET) {
        if (role == roleEcho) {
            BOOL ok = lib.WTPacket(ctx, static_cast<UINT>(m.wParam), buffer.data());
            PostMessageW(driverWindow(), msgReply, 0, ok ? static_cast<LPARAM>(field(buffer.data(), xOffset)) : -1);
        } else if (role == roleCount) {
            countPackets(lib, ctx, buffer);
        }
        return;
    }
    if (m.message == msgBareRequest) {
        PostMessageW(driverWindow(), msgReply, m.wParam, 0);
        return;
    }
    DispatchMessageW(&m);
}

// Busy on a processor as a poller is, but calling nothing: loads from its
// own memory and sums of them, about as long as a poll takes. Not pauses,
// which hand the core to whatever shares it, as a poll does not.
volatile unsigned busySum;

void busyAsAPoll(const std::vector<unsigned char>& buffer) {
    const volatile unsigned char* bytes = buffer.data();
    unsigned sum = 0;
    // 64 lines of the first 4 KiB, which every app's buffer holds.
    for (unsigned i = 0; i < 64; ++i) sum += bytes[i * 64] ^ i;
    busySum = sum;
}

void pumpMessages(Library& lib, HCTX ctx, LONG role, std::vector<unsigned char>& buffer) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) handleMessage(lib, ctx, m, role, buffer);
}

} // namespace

int appWorker(Library& lib, int index, bool foreground, UINT pktData, bool mapped) {
    Control& c = control();
    HWND window = makeWindow(foreground ? L"bench app (foreground)" : L"bench app", false);
    if (foreground) SetForegroundWindow(window);
    LOGCONTEXTW lc = appContext(pktData);
    if (!mapped) lc.lcInExtX = lc.lcInExtY = 0;
    HCTX ctx = lib.WTOpenW(window, &lc, TRUE);
    c.handle[index] = static_cast<LONG>(reinterpret_cast<intptr_t>(ctx));
    c.window[index] = static_cast<LONG>(reinterpret_cast<intptr_t>(window));
    InterlockedExchange(&c.ready[index], ctx ? 1 : -1);
    std::vector<unsigned char> buffer(448 * fullPacketSize);
    ULONGLONG pumped = 0;
    LONG64 loops = 0;
    while (!c.quit) {
        const LONG role = c.role[index];
        if ((role == rolePoll || role == roleSpin) && c.polling) {
            if (role == rolePoll) {
                HCTX target =
                    c.pollHandle[index] ? reinterpret_cast<HCTX>(static_cast<intptr_t>(c.pollHandle[index])) : ctx;
                lib.WTPacketsPeek(target, 448, buffer.data());
            } else {
                busyAsAPoll(buffer);
            }
            // Counted in a word of its own now and then: the apps share
            // the block's cache lines.
            if (++loops % 256 == 0) c.polls[index] = loops;
            // Messages once a millisecond, as a program that polls in its
            // frame loop pumps them: each pump is a request to the window
            // server, which the driver's puts need too.
            const ULONGLONG now = GetTickCount64();
            if (now != pumped) {
                pumped = now;
                pumpMessages(lib, ctx, role, buffer);
            }
            continue;
        }
        // Messages wake it; the timeout only lets it see a new role or the
        // end. A short one would have eight idle apps each ask the window
        // server a thousand times a second, and their quiet would not be.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        pumpMessages(lib, ctx, role, buffer);
    }
    lib.WTClose(ctx);
    DestroyWindow(window);
    return 0;
}

// Calls into the library while the benchmark holds the ring lock, and notes
// when it started waiting and when it got through.
int waiterWorker(Library& lib) {
    Control& c = control();
    InterlockedExchange(&c.ready[0], 1);
    LONG done = 0;
    while (!c.quit) {
        const LONG go = c.waiterGo;
        if (go == done) {
            Sleep(0);
            continue;
        }
        c.waiterStart = ticks();
        InterlockedExchange(&c.waiterStarted, go);
        // Handle 0 takes only the ring lock: it answers the number queued.
        lib.WTPacketsPeek(nullptr, 0, nullptr);
        c.waiterEnd = ticks();
        InterlockedExchange(&c.waiterDone, go);
        done = go;
    }
    return 0;
}

// A driver process of its own (it read the settings file as it loaded):
// puts as fast as it can for each round the benchmark starts.
int putterWorker(Library& lib, int index) {
    Control& c = control();
    Driver driver;
    driver.init(lib);
    InterlockedExchange(&c.ready[index], 1);
    LONG done = 0;
    PenReport r = report(1000, 1000, 500);
    while (!c.quit) {
        const LONG go = c.putGo[index];
        if (go == done) {
            Sleep(1);
            continue;
        }
        const int64_t start = ticks();
        const int64_t end = start + static_cast<int64_t>(0.25 * tickFrequency());
        LONG64 count = 0;
        int64_t now = start;
        while (now < end) {
            for (int i = 0; i < 32; ++i) {
                r.x = static_cast<uint32_t>(count + i) % 30000;
                lib.driver.put(&r);
            }
            count += 32;
            now = ticks();
        }
        c.putCount[index] = count;
        c.putTicks[index] = now - start;
        InterlockedExchange(&c.putDone[index], go);
        done = go;
    }
    lib.driver.onTimeout(0);
    return 0;
}

} // namespace bench
