// The hostile process of a hostile stress run: any process of the user,
// buggy or not. It never loads the library; it maps both shared regions as
// every such process may and, while the controller lets it, writes random
// bytes and chosen extremes into them: layout bits, counters near 2^32,
// indices past the table, windows of other processes with their owners or
// others', message bases that would be the system's messages, handles of
// other records. It leaves the two lock words alone: a lock word that names
// a process which is not holding it is the lock's own matter. It owns a
// window too, which must receive nothing.
#include "stress/StressShared.h"

#include "common/NotReady.h"
#include "common/PlainWindow.h"
#include "shared/ContextRecord.h"
#include "shared/LoopArray.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

namespace WT {
namespace stress {

namespace {

struct Target {
    HWND window;
    DWORD processId;
};

class Scribbler {
public:
    Scribbler(ContextRegion& table, RingRegion& ring, uint32_t seed) : table_(table), ring_(ring), rng_(seed) {}

    // The top-level windows of every process, with their owners.
    void findTargets() {
        targets_.clear();
        EnumWindows(addTarget, reinterpret_cast<LPARAM>(this));
        targets_.push_back({GetDesktopWindow(), 0});
    }

    void scribble() {
        switch (rng_() % 8) {
        case 0: randomBytes(reinterpret_cast<unsigned char*>(&table_), sizeof table_, offsetof(ContextRegion, tableLock)); break;
        case 1: randomBytes(reinterpret_cast<unsigned char*>(&ring_), sizeof ring_, offsetof(RingRegion, ringLock)); break;
        case 2:
        case 3: recordField(); break;
        case 4: forgedRecord(); break;
        case 5: counters(); break;
        case 6: table_.lastHandle = extreme(); break;
        default: tabletField(); break;
        }
    }

private:
    static BOOL CALLBACK addTarget(HWND window, LPARAM self) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        reinterpret_cast<Scribbler*>(self)->targets_.push_back({window, id});
        return TRUE;
    }

    uint32_t extreme() {
        static const uint32_t values[] = {0,          1,          2,          3,          4,          7,
                                          0x10,       0x3F,       0xFF,       0x3FF,      0x400,      0x7FF0,
                                          0xFFF0,     0xFFF1,     0xFFFF,     0x10000,    0x3FFF,     0x7FFFFFFF,
                                          0x80000000, 0xFFFFFFF0, 0xFFFFFFFE, 0xFFFFFFFF};
        const uint32_t pick = rng_() % (sizeof values / sizeof values[0] + 4);
        return pick < sizeof values / sizeof values[0] ? values[pick] : rng_();
    }

    const Target& target() { return targets_[rng_() % targets_.size()]; }

    // Up to 64 random bytes somewhere in a region, never over its lock word.
    void randomBytes(unsigned char* region, size_t size, size_t lockOffset) {
        const size_t length = 1 + rng_() % 64;
        const size_t at = rng_() % (size - length);
        for (size_t i = at; i < at + length; ++i)
            if (i < lockOffset || i >= lockOffset + 4) region[i] = static_cast<unsigned char>(rng_());
    }

    // One word of a record: the fields that size, place and address things
    // most of the time, any word of it now and then.
    void recordField() {
        static const size_t fields[] = {
            offsetof(ContextRecord, handle),        offsetof(ContextRecord, ownerProcessId),
            offsetof(ContextRecord, ownerWindow),   offsetof(ContextRecord, slotIndex),
            offsetof(ContextRecord, overlapOrder),  offsetof(ContextRecord, lastCursor),
            offsetof(ContextRecord, packetSize),    offsetof(ContextRecord, queueSize),
            offsetof(ContextRecord, logContext.lcMsgBase), offsetof(ContextRecord, logContext.lcPktData),
            offsetof(ContextRecord, logContext.lcOptions), offsetof(ContextRecord, logContext.lcStatus),
            offsetof(ContextRecord, logContext.lcInExtX),  offsetof(ContextRecord, logContext.lcOutExtY),
        };
        ContextRecord& record = table_.table[rng_() % contextTableSize];
        const size_t count = sizeof fields / sizeof fields[0];
        const size_t pick = rng_() % (count + 4);
        const size_t offset = pick < count ? fields[pick] : (rng_() % (sizeof record / 4)) * 4;
        uint32_t value = extreme();
        if (offset == offsetof(ContextRecord, ownerWindow)) value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target().window));
        if (offset == offsetof(ContextRecord, ownerProcessId) && rng_() % 2) value = target().processId;
        std::memcpy(reinterpret_cast<unsigned char*>(&record) + offset, &value, 4);
    }

    // A whole record that names a window of some process, with that process
    // or another as its owner, a message base, a layout and a place.
    void forgedRecord() {
        static const uint32_t bases[] = {WT_DEFBASE, 0x0400, WM_CLOSE - 4, WM_COMMAND, 0xFFF8, 0, 0x0500};
        const int slot = static_cast<int>(rng_() % contextTableSize);
        ContextRecord& record = table_.table[slot];
        const Target& where = target();
        const int other = static_cast<int>(rng_() % contextTableSize);
        record.handle = rng_() % 3 == 0 ? table_.table[other].handle : table_.lastHandle + 1 + rng_() % 4;
        record.ownerProcessId = rng_() % 4 == 0 ? target().processId : where.processId;
        record.ownerWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(where.window));
        record.slotIndex = rng_() % 8 == 0 ? extreme() : static_cast<uint32_t>(slot);
        record.overlapOrder = rng_() % 3 == 0 ? extreme() : rng_() % 4;
        record.lastCursor = static_cast<int32_t>(extreme());
        record.logContext.lcMsgBase = rng_() % 4 == 0 ? extreme() : bases[rng_() % (sizeof bases / sizeof bases[0])];
        record.logContext.lcPktData = rng_() % 2 ? 0x3FFF : extreme();
        record.packetSize = rng_() % 2 ? 72 : extreme();
        record.logContext.lcOptions = extreme();
        record.queueSize = static_cast<int32_t>(extreme());
    }

    void counters() {
        const uint32_t read = rng_() % 2 ? extreme() : ring_.readCounter;
        static const int64_t ahead[] = {0, 1, 448, 449, 450, 1000, -1, -5};
        const uint32_t write = rng_() % 3 == 0 ? extreme() : read + static_cast<uint32_t>(ahead[rng_() % 8]);
        ring_.readCounter = read;
        ring_.writeCounter = write;
    }

    void tabletField() {
        auto* words = reinterpret_cast<uint32_t*>(&table_.tabletInfo);
        words[rng_() % (sizeof table_.tabletInfo / 4)] = extreme();
    }

    ContextRegion& table_;
    RingRegion& ring_;
    std::mt19937 rng_;
    std::vector<Target> targets_;
};

// Every message to this process's window is one nobody may post: it loaded
// no library and opened no context.
void countStrays(Slot& me, HWND window) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.hwnd == window && strayMessage(msg.message, false)) {
            me.strays += 1;
            continue;
        }
        DispatchMessageW(&msg);
    }
}

} // namespace

int runHostile(Control& control, Slot& me, uint32_t seed) {
    auto* table = mapForLife<ContextRegion>(contextRegionName);
    auto* ring = mapForLife<RingRegion>(ringRegionName);
    if (!table || !ring) return 6;
    HWND window = WT::windowOrEnd(WT::makePlainWindow(L"WTStressHostileWindow", L"stress hostile"), "stress hostile");
    Scribbler scribbler(*table, *ring, seed);
    scribbler.findTargets();
    me.ready = 1;
    std::mt19937 rng(seed ^ 0x5A5A5A5Au);
    ULONGLONG nextTargets = GetTickCount64() + 500;
    // In waves: between them the others get on, on whatever was left behind.
    bool writing = true;
    ULONGLONG waveEnds = GetTickCount64() + 50 + rng() % 250;
    while (!control.stop) {
        countStrays(me, window);
        const ULONGLONG now = GetTickCount64();
        if (now >= nextTargets) {
            scribbler.findTargets();
            nextTargets = now + 500;
        }
        if (now >= waveEnds) {
            writing = !writing;
            waveEnds = now + (writing ? 50 + rng() % 250 : 20 + rng() % 200);
        }
        if (control.scribble && writing) {
            for (unsigned n = 1 + rng() % 16; n > 0; --n) scribbler.scribble();
            me.operations += 1;
        }
        me.progress += 1;
        Sleep(rng() % 4 == 0 ? 0 : 1);
    }
    return 0;
}

} // namespace stress
} // namespace WT
