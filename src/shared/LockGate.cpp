#include "shared/LockGate.h"

// Entries are never freed: a process locks few distinct words (its two
// regions' and the registry's), and a freed entry could be reused for another
// word while a thread is about to enter it.
WT::LockGate WT::lockGates[lockGateCount];

WT::LockGate* WT::findGate(LockWord* word, bool make) {
    void* const address = const_cast<uint32_t*>(word);
    const unsigned first = firstGateEntry(word);
    for (unsigned n = 0; n < lockGateCount; ++n) {
        LockGate& gate = lockGates[(first + n) % lockGateCount];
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
