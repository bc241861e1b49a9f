// Whether what a shared record says of its owner can be right: its window
// belongs to its owner process, which lives, has loaded the library and has
// marked that window and message base as its context's. Any process may write
// the record, so nothing is posted, and no lookup answers, on its word alone.
// The checks cost system calls; they are made once per handle, window, owner
// and message base, and remembered.
#pragma once

#include "shared/ContextRecord.h"

#include <windows.h>
#include <cstdint>

namespace WT {

// The application message range: a base below it, or one whose last message
// would pass 0xFFFF, could name the system's own messages (WM_CLOSE, WM_COMMAND).
constexpr uint32_t lowestMsgBase = WM_USER;
constexpr uint32_t highestMsgBase = 0xFFFF - 15;
constexpr bool msgBaseAllowed(uint32_t msgBase) { return msgBase >= lowestMsgBase && msgBase <= highestMsgBase; }

struct RecordKey {
    uint32_t handle = 0;
    uint32_t owner = 0;
    uint32_t window = 0;  // the low 32 bits, which name the window
    uint32_t msgBase = 0;
    bool operator==(const RecordKey& o) const {
        return handle == o.handle && owner == o.owner && window == o.window && msgBase == o.msgBase;
    }
};

// The record's owner fields, each read once.
RecordKey keyOf(const ContextRecord& record);
HWND windowOf(uint32_t window);

enum class RecordTrust {
    right,        // its messages may be posted
    unconfirmed,  // may be right, but nothing shows its owner asked for these messages: none is posted
    impossible,   // no process of ours can have left it so: lookups skip it, the next table write frees it
};

struct TrustAnswer {
    RecordTrust trust = RecordTrust::impossible;
    uint64_t ownerCreatedAt = 0;  // of the owner process, when it lives
};

// `fresh`: an answer remembered for a while is checked again (table writes
// ask so; a per-report lookup does not).
TrustAnswer trustOf(const RecordKey& key, bool fresh = false);

// Posts msgBase + offset for the record: for a context this process opened,
// to the window and base it gave; for any other, to the record's window only
// when the record is right.
void postToOwner(const ContextRecord& record, UINT offset, WPARAM wParam, LPARAM lParam);

} // namespace WT
