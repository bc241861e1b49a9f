#include "shared/LockGate.h"

#include <cstdint>

namespace {

// Entries are never freed: a process locks few distinct words (its two
// regions' and the registry's), and a freed entry could be reused for another
// word while a thread is about to enter it.
constexpr unsigned gateCount = 512;
WT::LockGate gates[gateCount];

unsigned firstEntry(LockWord* word) {
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(word));
    return static_cast<unsigned>(((bits >> 2) * 0x9E3779B97F4A7C15ull) >> 40) % gateCount;
}

WT::LockGate* find(LockWord* word, bool make) {
    void* const address = const_cast<uint32_t*>(word);
    const unsigned first = firstEntry(word);
    for (unsigned n = 0; n < gateCount; ++n) {
        WT::LockGate& gate = gates[(first + n) % gateCount];
        void* present = gate.word;
        if (present == address) return &gate;
        if (present) continue;
        // A free entry ends the search: entries are taken in probe order.
        if (!make) return nullptr;
        present = InterlockedCompareExchangePointer(&gate.word, address, nullptr);
        if (!present || present == address) return &gate;
    }
    return nullptr;
}

} // namespace

WT::LockGate* WT::gateFor(LockWord* word) { return find(word, true); }

WT::LockGate* WT::existingGate(LockWord* word) { return find(word, false); }
