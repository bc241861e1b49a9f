// WTPacketsGet of N packets, per packet, against memcpy of the same bytes
// out of the same ring slots.
#include "BenchSupport.h"

#include "shared/LoopArray.h"
#include "shared/RegionNames.h"

#include <cpuid.h>
#include <x86intrin.h>

#include <cstddef>

#include <algorithm>
#include <cstring>

namespace bench {

namespace {

// One packet in this width's record: a 64-bit program's handle is 8 bytes,
// and its record is then padded to a multiple of 8.
uint32_t packetSize(UINT pktData) {
    uint32_t size = 0;
    for (UINT bit = PK_CONTEXT; bit <= PK_TANGENT_PRESSURE; bit <<= 1)
        if (pktData & bit) size += 4;
    if (pktData & PK_ORIENTATION) size += 12;
    if (pktData & PK_ROTATION) size += 12;
    if (sizeof(HCTX) == 8 && (pktData & PK_CONTEXT)) size = (size + 4 + 7) / 8 * 8;
    return size;
}

// The ring region as the library maps it; the floor copies from its slots.
const unsigned char* ringView() {
    static const unsigned char* view = [] {
        HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, ringRegionName);
        const void* v = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        return static_cast<const unsigned char*>(v);
    }();
    return view;
}

constexpr size_t slotBytes = sizeof(PacketSlot), ringBytes = ringSlotCount * slotBytes;

// A batch round of a fast machine lasts a few hundred nanoseconds, where the
// performance counter under Wine moves in steps of 100 ns: a floor of six
// steps would be off by a sixth. Rounds are timed on the processor's
// time-stamp counter, when it runs at a constant rate, turned into seconds
// against the performance counter; else on the performance counter.
class RoundClock {
public:
    RoundClock() {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(0x80000007u, &a, &b, &c, &d) || !(d & (1u << 8))) return;
        const int64_t q0 = ticks();
        const uint64_t c0 = cycles();
        spinFor(0.05);
        const int64_t q1 = ticks();
        const uint64_t c1 = cycles();
        perSecond_ = static_cast<double>(c1 - c0) / bench::seconds(q1 - q0);
    }
    uint64_t now() const { return perSecond_ > 0 ? cycles() : static_cast<uint64_t>(ticks()); }
    double seconds(uint64_t elapsed) const {
        return perSecond_ > 0 ? static_cast<double>(elapsed) / perSecond_ : bench::seconds(static_cast<int64_t>(elapsed));
    }
    // The time-stamp counter's rate, or 0 when rounds go by the performance counter.
    double perSecond() const { return perSecond_; }

private:
    // Fenced, so that the work timed neither starts before the read nor ends after it.
    static uint64_t cycles() {
        _mm_lfence();
        const uint64_t t = __rdtsc();
        _mm_lfence();
        return t;
    }
    double perSecond_ = 0;
};

// The floor's copy: the bytes starting at the slot of the packet `serial`,
// as many as the library hands out; past the ring's end it goes on at its
// start (448 records of 80 bytes are more than the ring's slots hold).
void copyFromSlot(unsigned char* to, const unsigned char* slots, uint32_t serial, size_t bytes) {
    size_t at = (serial % ringSlotCount) * slotBytes;
    while (bytes > 0) {
        const size_t stretch = bytes < ringBytes - at ? bytes : ringBytes - at;
        std::memcpy(to, slots + at, stretch);
        to += stretch;
        bytes -= stretch;
        at = 0;
    }
}

// The floor of a one-packet read: the copy under the one lock pair that no
// read from another process's ring can do without, taken uncontended.
volatile LONG floorLock = 0;
void copyUnderLock(unsigned char* to, const unsigned char* slots, uint32_t serial, size_t bytes) {
    while (InterlockedCompareExchange(&floorLock, 1, 0) != 0) YieldProcessor();
    copyFromSlot(to, slots, serial, bytes);
    // Freed as the library frees its locks: a release store is all x86 needs.
    __atomic_store_n(&floorLock, 0, __ATOMIC_RELEASE);
}

// The ways of reading measured: WTPacketsGet of N, and WTPacket of the oldest
// serial. A one-packet read is judged against the copy under one lock pair,
// a batch against the copy alone.
struct Read {
    int n;
    bool bySerial;
};

// Each round refills the ring: 448 puts.
int rounds() { return smokeRun() ? 3 : 61; }

struct Layout {
    UINT pktData;
    const char* name;
};

class PacketsBench {
public:
    PacketsBench(Library& lib, const unsigned char* view) : lib_(lib), view_(view), slots_(view + offsetof(RingRegion, slots)) {}

    const RoundClock& clock() const { return clock_; }

    // The row of a read against the copy from the slots; with `againstPrivate`
    // also the row of the same rounds against the copy from a private buffer.
    std::vector<Row> measure(HCTX ctx, const Layout& layout, const Read& read, bool againstPrivate = false) {
        std::vector<double> libraryTimes, floorTimes, privateTimes;
        int shortReads = 0;
        for (int rep = 0; rep < rounds(); ++rep) {
            fill();
            // The private copy goes first in one round and last in the next,
            // each time with the ring full.
            if (rep % 2) {
                warmForLibrary(ctx, read);
                shortReads += !runLibrary(ctx, read, libraryTimes);
                fill();
                warmForFloor(ctx);
                runFloor(layout, read, floorTimes);
                if (againstPrivate) runPrivate(ctx, layout, read, privateTimes);
            } else {
                if (againstPrivate) runPrivate(ctx, layout, read, privateTimes);
                warmForFloor(ctx);
                runFloor(layout, read, floorTimes);
                warmForLibrary(ctx, read);
                shortReads += !runLibrary(ctx, read, libraryTimes);
            }
        }
        if (shortReads) note("packets: %d of %d rounds read fewer packets than asked", shortReads, rounds());
        std::vector<Row> rows{rowOf(layout, read, libraryTimes, floorTimes, "")};
        if (againstPrivate)
            rows.push_back(rowOf(layout, read, libraryTimes, privateTimes, ", against a memcpy from a private buffer"));
        return rows;
    }

    void fill() {
        PenReport r = report(1000, 1000, 500);
        for (int i = 0; i < 448; ++i) {
            r.x = static_cast<uint32_t>(i * 50);
            lib_.driver.put(&r);
        }
        drainMessages();
    }

private:
    // One round of the library's reads, per packet; false when it handed out
    // fewer packets than asked.
    bool runLibrary(HCTX ctx, const Read& read, std::vector<double>& times) {
        const int n = read.n, calls = 448 / n;
        const uint32_t oldest = oldestSerial();
        const uint64_t t0 = clock_.now();
        int got = 0;
        for (int k = 0; k < calls; ++k)
            got += read.bySerial ? lib_.WTPacket(ctx, oldest + static_cast<UINT>(k), buffer_.data())
                                 : lib_.WTPacketsGet(ctx, n, buffer_.data());
        times.push_back(clock_.seconds(clock_.now() - t0) / (calls * n));
        return got == calls * n;
    }

    // From the slots the library reads, the oldest queued packet first.
    void runFloor(const Layout& layout, const Read& read, std::vector<double>& times) {
        const int n = read.n, calls = 448 / n;
        const uint32_t oldest = oldestSerial();
        const size_t bytes = static_cast<size_t>(n) * packetSize(layout.pktData);
        const uint64_t t0 = clock_.now();
        for (int k = 0; k < calls; ++k) {
            const uint32_t serial = oldest + static_cast<uint32_t>(k * n);
            if (n == 1)
                copyUnderLock(buffer_.data(), slots_, serial, bytes);
            else
                copyFromSlot(buffer_.data(), slots_, serial, bytes);
        }
        times.push_back(clock_.seconds(clock_.now() - t0) / (calls * n));
    }

    // The same bytes as the library hands out, copied from this process's own
    // buffer rather than from the ring: the plain copy of what a read hands
    // out, with no shared memory in it. The buffer holds the packets a peek
    // of the whole ring gives; it and the destination start in the cache,
    // and the copy's code warm.
    void runPrivate(HCTX ctx, const Layout& layout, const Read& read, std::vector<double>& times) {
        const int n = read.n, calls = 448 / n;
        const size_t bytes = static_cast<size_t>(n) * packetSize(layout.pktData);
        lib_.WTPacketsPeek(ctx, 448, private_.data());
        std::memcpy(buffer_.data(), private_.data(), static_cast<size_t>(calls) * bytes);
        const uint64_t t0 = clock_.now();
        for (int k = 0; k < calls; ++k) std::memcpy(buffer_.data(), private_.data() + k * bytes, bytes);
        times.push_back(clock_.seconds(clock_.now() - t0) / (calls * n));
    }

    // Both start with the slots and the buffer in the cache, each side last
    // touching the slots through its own view of the ring: a line last read
    // through another address of the same memory costs more to read again.
    // Both start with their code warm too: the floor's warm ends with its
    // memcpy, the library's with the one-packet copy (a one-packet peek) for
    // a one-packet read, then a call of the read measured that takes nothing
    // (no packet, or a serial already read). Between rounds the 448
    // puts run the window server, and on a shared machine the code of a
    // function only the timed call runs may then have to come back from
    // memory: up to a microsecond, a third of a 448-packet read here.
    void warmForFloor(HCTX ctx) {
        lib_.WTPacketsPeek(ctx, 448, buffer_.data());
        std::memcpy(buffer_.data(), slots_, ringBytes);
    }
    void warmForLibrary(HCTX ctx, const Read& read) {
        std::memcpy(buffer_.data(), slots_, ringBytes);
        lib_.WTPacketsPeek(ctx, 448, buffer_.data());
        if (read.n == 1) lib_.WTPacketsPeek(ctx, 1, buffer_.data());
        if (read.bySerial)
            lib_.WTPacket(ctx, oldestSerial() - 1, buffer_.data());
        else
            lib_.WTPacketsGet(ctx, 0, buffer_.data());
    }

    static Row rowOf(const Layout& layout, const Read& read, const std::vector<double>& libraryTimes,
                     const std::vector<double>& floorTimes, const char* against) {
        const int n = read.n;
        const uint32_t size = packetSize(layout.pktData);
        const Stats l = statsOf(libraryTimes), f = statsOf(floorTimes);
        const double ratio = pairedRatio(libraryTimes, floorTimes);
        const double goal = n == 1 ? 2.5 : 3.0;
        const bool judged = n == 1 || n >= 64;
        const std::string how = read.bySerial ? "`WTPacket`" : format("`WTPacketsGet`, N = %d", n);
        return {format("%s, %s (%u bytes)%s%s", how.c_str(), layout.name, size, n == 1 ? "" : ", per packet", against),
                nanoseconds(l), nanoseconds(f), format("%.2f×", ratio), ratioSpread(libraryTimes, floorTimes),
                judged ? format("≤ %.1f×", goal) : "(report)", judged ? (ratio <= goal ? "met" : "missed") : "—"};
    }

    uint32_t oldestSerial() const { return *reinterpret_cast<const volatile uint32_t*>(view_ + offsetof(RingRegion, readCounter)) + 1; }

    Library& lib_;
    const RoundClock clock_;
    const unsigned char* view_;
    const unsigned char* slots_;
    // Room for the whole ring, and for 448 records of either width.
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(std::max<size_t>(ringBytes, 448 * 80) + 64);
    std::vector<unsigned char> private_ = std::vector<unsigned char>(448 * 80);
};

} // namespace

std::vector<Row> benchPacketsGet(Library& lib) {
    note("packets: WTPacketsGet per packet against memcpy of the same bytes");
    resetControl();
    std::vector<Row> rows;
    const unsigned char* view = ringView();
    if (!view) {
        note("packets: cannot map the ring");
        return rows;
    }
    Driver driver;
    driver.init(lib);
    HWND window = makeWindow(L"bench reader", false);
    SetForegroundWindow(window);
    // The whole record; the fields of a typical painting program, with the
    // context's handle, which a 64-bit program gets 8 bytes wide; the same
    // without it; the GTK-style client's, with the handle; and the same with
    // the time, which no fixed layout covers.
    const Layout layouts[] = {{fullLayout, "all fields"},
                              {0x15FF, "typical painting"},
                              {0x15E4, "painting without `PK_CONTEXT`"},
                              {0x15F1, "GTK-style with `PK_CONTEXT`"},
                              {0x15F5, "GTK-style with `PK_TIME`, no fixed copy"}};
    const Read reads[] = {{1, false}, {8, false}, {64, false}, {448, false}, {1, true}};
    PacketsBench bench(lib, view);
    for (const Layout& layout : layouts) {
        LOGCONTEXTW lc = appContext(layout.pktData);
        HCTX ctx = lib.WTOpenW(window, &lc, TRUE);
        bench.fill();
        // The one-packet WTPacket and N = 8 only for the whole record; the
        // painting batch of 64 also against the copy from a private buffer.
        for (const Read& read : reads)
            if ((!read.bySerial && read.n != 8) || layout.pktData == fullLayout)
                for (Row& row : bench.measure(ctx, layout, read, layout.pktData == 0x15FF && read.n == 64))
                    rows.push_back(row);
        lib.WTClose(ctx);
    }
    DestroyWindow(window);
    drainMessages();
    note("packets: %u-byte records in this width; %d rounds per read; the ring is refilled with 448 packets "
         "before each; the floor copies the bytes handed out (N x packet size) from the slots the library reads, "
         "into the same buffer, and for a one-packet read takes and frees one uncontended lock around the copy; "
         "both sides start with the slots and the buffer in the cache, each having last read the slots through "
         "its own view of the ring, and with their code warm (the library's warm ends with a call of the read "
         "measured that takes nothing); a batch is judged where a read takes one (N ≥ 64); the painting batch of 64 "
         "is also judged against a memcpy of the same bytes from a private buffer holding the packets as handed "
         "out, in the same rounds",
         packetSize(fullLayout), rounds());
    if (bench.clock().perSecond() > 0)
        note("packets: rounds timed on the time-stamp counter, %.3f GHz against the performance counter",
             bench.clock().perSecond() / 1e9);
    else
        note("packets: rounds timed on the performance counter (the time-stamp counter's rate is not constant)");
    return rows;
}

} // namespace bench
