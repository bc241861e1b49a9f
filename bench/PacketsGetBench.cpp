// WTPacketsGet of N packets, per packet, against memcpy of the same bytes
// out of the same ring slots.
#include "BenchSupport.h"

#include <algorithm>
#include <cstring>

namespace bench {

namespace {

uint32_t packetSize(UINT pktData) {
    uint32_t size = 0;
    for (UINT bit = PK_CONTEXT; bit <= PK_TANGENT_PRESSURE; bit <<= 1)
        if (pktData & bit) size += 4;
    if (pktData & PK_ORIENTATION) size += 12;
    if (pktData & PK_ROTATION) size += 12;
    return size;
}

// The ring region as the library maps it; the floor copies from its slots.
const unsigned char* ringView() {
    static const unsigned char* view = [] {
        HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, L"QXRoundArray_WINTAB32");
        const void* v = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        return static_cast<const unsigned char*>(v);
    }();
    return view;
}

constexpr size_t slotBytes = 72, ringBytes = 450 * slotBytes;

// The floor's copy: the bytes starting at the slot of the packet `serial`,
// as many as the library hands out; past the ring's end it goes on at its start.
void copyFromSlot(unsigned char* to, const unsigned char* slots, uint32_t serial, size_t bytes) {
    const size_t at = (serial % 450) * slotBytes;
    const size_t first = bytes < ringBytes - at ? bytes : ringBytes - at;
    std::memcpy(to, slots + at, first);
    if (first < bytes) std::memcpy(to + first, slots, bytes - first);
}

} // namespace

std::vector<Row> benchPacketsGet(Library& lib) {
    note("packets: WTPacketsGet per packet against memcpy of the same bytes");
    resetControl();
    std::vector<Row> rows;
    const unsigned char* view = ringView();
    const unsigned char* slots = view ? view + 8 : nullptr;
    if (!slots) {
        note("packets: cannot map the ring");
        return rows;
    }
    Driver driver;
    driver.init(lib);
    HWND window = makeWindow(L"bench reader", false);
    SetForegroundWindow(window);
    // The whole record, and the fields a painting program usually asks for.
    const struct {
        UINT pktData;
        const char* name;
    } layouts[] = {{fullLayout, "all fields"}, {0x15FF, "typical"}};
    for (const auto& layout : layouts) {
        LOGCONTEXTW lc = appContext(layout.pktData);
        HCTX ctx = lib.WTOpenW(window, &lc, TRUE);
        const uint32_t size = packetSize(layout.pktData);
        // Room for the whole ring, and for 448 records of either width (80
        // bytes each in 64 bits).
        std::vector<unsigned char> buffer(std::max<size_t>(ringBytes, 448 * 80) + 64);
        PenReport r = report(1000, 1000, 500);
        auto fill = [&] {
            for (int i = 0; i < 448; ++i) {
                r.x = static_cast<uint32_t>(i * 50);
                lib.qx_wintab_Put(&r);
            }
            drainMessages();
        };
        fill();
        for (int n : {1, 8, 64, 448}) {
            const int calls = 448 / n;
            std::vector<double> libraryTimes, floorTimes;
            int short_reads = 0;
            auto runLibrary = [&] {
                const int64_t t0 = ticks();
                int got = 0;
                for (int k = 0; k < calls; ++k) got += lib.WTPacketsGet(ctx, n, buffer.data());
                libraryTimes.push_back(seconds(ticks() - t0) / (calls * n));
                if (got != calls * n) ++short_reads;
            };
            // From the slots the library reads, the oldest queued packet first.
            auto runFloor = [&] {
                const uint32_t oldest = *reinterpret_cast<const volatile uint32_t*>(view + 4) + 1;
                const int64_t t0 = ticks();
                for (int k = 0; k < calls; ++k)
                    copyFromSlot(buffer.data(), slots, oldest + static_cast<uint32_t>(k * n), static_cast<size_t>(n) * size);
                floorTimes.push_back(seconds(ticks() - t0) / (calls * n));
            };
            // Both start with the slots and the buffer in the cache, each
            // side last touching the slots through its own view of the ring:
            // a line last read through another address of the same memory
            // costs more to read again.
            auto warmForFloor = [&] {
                lib.WTPacketsPeek(ctx, 448, buffer.data());
                std::memcpy(buffer.data(), slots, ringBytes);
            };
            auto warmForLibrary = [&] {
                std::memcpy(buffer.data(), slots, ringBytes);
                lib.WTPacketsPeek(ctx, 448, buffer.data());
            };
            for (int rep = 0; rep < 101; ++rep) {
                fill();
                if (rep % 2) {
                    warmForLibrary();
                    runLibrary();
                    fill();
                    warmForFloor();
                    runFloor();
                } else {
                    warmForFloor();
                    runFloor();
                    warmForLibrary();
                    runLibrary();
                }
            }
            if (short_reads) note("packets: %d of 101 rounds read fewer packets than asked", short_reads);
            Stats l = statsOf(libraryTimes), f = statsOf(floorTimes);
            const double ratio = l.median / f.median;
            const bool judged = n >= 64;
            rows.push_back({format("`WTPacketsGet`, %s (%u bytes), N = %d, per packet", layout.name, size, n),
                            nanoseconds(l), nanoseconds(f), format("%.2f×", ratio), judged ? "≤ 3×" : "(report)",
                            judged ? (ratio <= 3.0 ? "met" : "missed") : "—"});
        }
        lib.WTClose(ctx);
    }
    DestroyWindow(window);
    drainMessages();
    note("packets: 101 rounds per N; the ring is refilled with 448 packets before each; the floor copies the "
         "bytes handed out (N x packet size) from the slots the library reads, into the same buffer; both sides "
         "start with the slots and the buffer in the cache, each having last read the slots through its own "
         "view of the ring; the goal is judged where a read takes a batch (N ≥ 64), below that the per-call "
         "cost (two cross-process locks) dominates");
    return rows;
}

} // namespace bench
