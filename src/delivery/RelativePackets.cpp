#include "delivery/RelativePackets.h"

#include "frame/Wintab.h"

#include <algorithm>
#include <cstring>

namespace WT {

namespace {

// Where a one-word field lies in the reader's layout: after the handle (as
// wide as this process's HCTX) and the one-word fields below it.
uint32_t offsetOf(uint32_t pktData, uint32_t field) {
    const uint32_t handle = (pktData & PK_CONTEXT) ? sizeof(void*) : 0;
    return handle + 4 * static_cast<uint32_t>(__builtin_popcount(pktData & (field - 1) & ~PK_CONTEXT));
}

void store(unsigned char* packet, uint32_t pktData, uint32_t field, uint32_t value) {
    std::memcpy(packet + offsetOf(pktData, field), &value, sizeof value);
}

// The change of a 32-bit field, as the field's own type wraps it.
uint32_t change(uint32_t now, uint32_t before) { return now - before; }
uint32_t change(int32_t now, int32_t before) { return static_cast<uint32_t>(now) - static_cast<uint32_t>(before); }

RelativeBase baseOf(const PacketSlot& slot, uint32_t serial, uint32_t buttons) {
    RelativeBase base;
    base.serial = serial;
    base.buttons = buttons;
    base.x = slot.pkX;
    base.y = slot.pkY;
    base.z = slot.pkZ;
    base.normalPressure = slot.pkNormalPressure;
    base.tangentPressure = slot.pkTangentPressure;
    return base;
}

const PacketSlot& slotOf(const RingSlots& ring, uint32_t serial) { return ring.slots()[serial % ringSlotCount]; }

// The changes of the packet of `serial` against `base`, written into the
// packet at `packet` in the reader's layout; `base` becomes the slot's values.
// For the buttons only the lowest changed one is told: any other change waits
// for the next packet, so that none is lost.
void makeRelative(const RelativeReader& reader, unsigned char* packet, const PacketSlot& slot, uint32_t serial,
                  RelativeBase& base) {
    const uint32_t bits = reader.pktData;
    const uint32_t relative = reader.relative;
    if (relative & PK_BUTTONS) {
        const uint32_t changed = base.buttons ^ slot.pkButtons;
        uint32_t word = 0;
        if (changed) {
            const uint32_t number = static_cast<uint32_t>(__builtin_ctz(changed));
            const uint32_t button = 1u << number;
            word = ((slot.pkButtons & button) ? TBN_DOWN : TBN_UP) << 16 | number;
            base.buttons ^= button;
        }
        store(packet, bits, PK_BUTTONS, word);
    } else {
        base.buttons = slot.pkButtons;
    }
    if (relative & PK_X) store(packet, bits, PK_X, change(slot.pkX, base.x));
    if (relative & PK_Y) store(packet, bits, PK_Y, change(slot.pkY, base.y));
    if (relative & PK_Z) store(packet, bits, PK_Z, change(slot.pkZ, base.z));
    if (relative & PK_NORMAL_PRESSURE)
        store(packet, bits, PK_NORMAL_PRESSURE, change(slot.pkNormalPressure, base.normalPressure));
    if (relative & PK_TANGENT_PRESSURE)
        store(packet, bits, PK_TANGENT_PRESSURE, change(slot.pkTangentPressure, base.tangentPressure));
    base = baseOf(slot, serial, base.buttons);
}

} // namespace

RelativeBases::Entry* RelativeBases::find(const RelativeReader& reader) {
    for (Entry& entry : entries_)
        if (entry.handle == reader.handle && entry.generation == reader.generation) return &entry;
    return nullptr;
}

// A context opened or set anew takes the place of its former self, or of the
// base used longest ago.
RelativeBases::Entry& RelativeBases::entryFor(const RelativeReader& reader) {
    Entry* entry = find(reader);
    if (!entry) {
        auto same = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.handle == reader.handle; });
        entry = same != entries_.end()
                    ? &*same
                    : &*std::min_element(entries_.begin(), entries_.end(),
                                         [](const Entry& a, const Entry& b) { return a.age < b.age; });
        *entry = Entry{reader.handle, reader.generation, 0, false, RelativeBase{}};
    }
    entry->age = ++clock_;
    return *entry;
}

// A packet before `first` still queued was skipped by this read and is the
// one to compare with. Otherwise the context's own base, unless the ring was
// emptied since (its serials start again): then nothing was pressed and
// nothing changed.
RelativeBase RelativeBases::baseFor(const RelativeReader& reader, const RingSlots& ring, uint32_t first) {
    if (first - 1 > ring.readCounter()) {
        const PacketSlot& skipped = slotOf(ring, first - 1);
        return baseOf(skipped, first - 1, skipped.pkButtons);
    }
    const Entry* entry = find(reader);
    const bool goesOn = entry && entry->started && first > entry->base.serial;
    return goesOn ? entry->base : baseOf(slotOf(ring, first), first, 0);
}

void RelativeBases::convert(const RelativeReader& reader, unsigned char* out, const RingSlots& ring, uint32_t first,
                            uint32_t count, bool keep) {
    if (count == 0 || !out) return;
    RelativeBase base = baseFor(reader, ring, first);
    for (uint32_t i = 0; i < count; ++i)
        makeRelative(reader, out + static_cast<size_t>(i) * reader.stride, slotOf(ring, first + i), first + i, base);
    if (!keep) return;
    Entry& entry = entryFor(reader);
    entry.base = base;
    entry.started = true;
}

void RelativeBases::skipAll(const RelativeReader& reader, const RingSlots& ring) {
    Entry& entry = entryFor(reader);
    if (ring.queued() > 0) {
        const PacketSlot& newest = slotOf(ring, ring.writeCounter() - 1);
        entry.base = baseOf(newest, 0, newest.pkButtons);
        entry.started = true;
    }
    // A context that has seen nothing yet still starts afresh.
    entry.base.serial = 0;
}

} // namespace WT
