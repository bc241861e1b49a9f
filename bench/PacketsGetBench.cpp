// WTPacketsGet of N packets, per packet, against memcpy of the same bytes
// out of the same ring slots.
#include "BenchSupport.h"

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
const unsigned char* ringSlots() {
    static const unsigned char* slots = [] {
        HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, L"QXRoundArray_WINTAB32");
        const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        return view ? static_cast<const unsigned char*>(view) + 8 : nullptr;
    }();
    return slots;
}

} // namespace

std::vector<Row> benchPacketsGet(Library& lib) {
    note("packets: WTPacketsGet per packet against memcpy of the same bytes");
    resetControl();
    std::vector<Row> rows;
    const unsigned char* slots = ringSlots();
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
        std::vector<unsigned char> buffer(448 * 72 + 64);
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
            auto runFloor = [&] {
                const int64_t t0 = ticks();
                for (int k = 0; k < calls; ++k)
                    std::memcpy(buffer.data(), slots + static_cast<size_t>(k) * n * size, static_cast<size_t>(n) * size);
                floorTimes.push_back(seconds(ticks() - t0) / (calls * n));
            };
            // Both start with the slots and the buffer in the cache, as the
            // puts left them.
            auto warm = [&] {
                std::memcpy(buffer.data(), slots, 448 * 72);
            };
            for (int rep = 0; rep < 101; ++rep) {
                fill();
                if (rep % 2) {
                    warm();
                    runLibrary();
                    warm();
                    runFloor();
                } else {
                    warm();
                    runFloor();
                    warm();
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
    note("packets: 101 rounds per N; the ring is refilled with 448 packets before each, and both sides start "
         "with the slots and the buffer in the cache; the goal is judged where a read takes a batch (N ≥ 64), "
         "below that the per-call cost (two cross-process locks) dominates");
    return rows;
}

} // namespace bench
