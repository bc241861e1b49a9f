/*
 * Decides whether the owner fields of a shared record can be believed, and posts messages to the
 * owner on that decision. The fields are copied once into a key, and the checks, the cache and the
 * post all work on that copy, so a record rewritten meanwhile cannot change what was checked. An
 * answer comes from this process's own contexts if it can, then from a cache scanned without a
 * lock, and last from system calls whose result is stored.
 */
#include "contexts/RecordTrust.h"

#include "contexts/ContextMarker.h"
#include "contexts/OwnContexts.h"
#include "frame/SeqCount.h"
#include "frame/SlimLock.h"
#include "shared/ProcessMarker.h"

#include <array>

namespace WT {

namespace {

// Answers older than this are checked again when a table write asks.
constexpr ULONGLONG freshForMs = 1000;

TrustAnswer check(const RecordKey& key) {
    TrustAnswer answer;
    if (key.handle == 0 || key.owner == 0 || !msgBaseAllowed(key.msgBase)) return answer;
    DWORD windowOwner = 0;
    // No window, or one of another process.
    if (!GetWindowThreadProcessId(windowOf(key.window), &windowOwner) || windowOwner != key.owner) return answer;
    switch (libraryPresence(key.owner)) {
    case LibraryPresence::loaded: break;
    case LibraryPresence::unknown: answer.trust = RecordTrust::unconfirmed; return answer;
    default: return answer;
    }
    answer.ownerCreatedAt = processCreationTime(key.owner);
    answer.trust = contextMarkerExists(key.owner, answer.ownerCreatedAt, key.window, key.msgBase)
                       ? RecordTrust::right
                       : RecordTrust::unconfirmed;
    return answer;
}

class TrustCache {
public:
    // Asked on every report and every read: no lock.
    bool find(const RecordKey& key, bool fresh, TrustAnswer& answer) const {
        // A store during the scan can leave old and new fields mixed in the answer, so a result
        // counts only if the change count stood still; otherwise the whole scan runs again.
        for (;;) {
            const uint32_t seen = changes_.readBegin();
            bool found = false;
            ULONGLONG checkedAt = 0;
            for (const Entry& entry : entries_) {
                if (!readOnce(entry.used) || !(readKey(entry) == key)) continue;
                answer.trust = readOnce(entry.answer.trust);
                answer.ownerCreatedAt = readOnce(entry.answer.ownerCreatedAt);
                checkedAt = readOnce(entry.checkedAt);
                found = true;
                break;
            }
            if (changes_.changedSince(seen)) continue;
            // An entry checked at 5000 still serves a fresh ask at 5999 but not at 6000; other
            // asks take it at any age. On false the answer may already be filled, so the caller
            // must overwrite it.
            return found && !(fresh && GetTickCount64() - checkedAt >= freshForMs);
        }
    }
    void store(const RecordKey& key, const TrustAnswer& answer) {
        SlimLock::Exclusive guard(lock_);
        SeqCount::Write change(changes_);
        Entry* slot = nullptr;
        // Two threads can miss on the same key and both store it. Reusing its entry keeps keys
        // unique, which matters because find stops at the first match.
        for (Entry& entry : entries_)
            if (entry.used && entry.key == key) slot = &entry;
        if (!slot) {
            // Entries are replaced in turn: after index 31 comes 0, so the 33rd distinct key
            // evicts the first.
            slot = &entries_[next_];
            next_ = (next_ + 1) % entries_.size();
        }
        *slot = Entry{key, answer, GetTickCount64(), true};
    }

private:
    struct Entry {
        RecordKey key;
        TrustAnswer answer;
        ULONGLONG checkedAt = 0;
        bool used = false;
    };
    static RecordKey readKey(const Entry& entry) {
        RecordKey key;
        key.handle = readOnce(entry.key.handle);
        key.owner = readOnce(entry.key.owner);
        key.window = readOnce(entry.key.window);
        key.msgBase = readOnce(entry.key.msgBase);
        return key;
    }
    SlimLock lock_;
    SeqCount changes_;
    std::array<Entry, 32> entries_{};
    size_t next_ = 0;
};

TrustCache trustCache;

} // namespace

RecordKey keyOf(const ContextRecord& record) {
    RecordKey key;
    key.handle = readOnce(record.handle);
    key.owner = readOnce(record.ownerProcessId);
    key.window = static_cast<uint32_t>(readOnce(record.ownerWindow));
    key.msgBase = readOnce(record.logContext.lcMsgBase);
    return key;
}

HWND windowOf(uint32_t window) {
    // Sign-extended, as 64-bit Windows widens handles: 0xFFFF8000 becomes 0xFFFFFFFFFFFF8000.
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(window)));
}

TrustAnswer trustOf(const RecordKey& key, bool fresh) {
    // A context this process opened is right by its own account; one it only
    // set is another process's, whose record has to show it.
    static const DWORD self = GetCurrentProcessId();
    static const uint64_t selfCreatedAt = processCreationTime(self);
    if (key.owner == self && ownContexts.openedHere(key.handle)) return {RecordTrust::right, selfCreatedAt};
    TrustAnswer answer;
    if (trustCache.find(key, fresh, answer)) return answer;
    answer = check(key);
    // Refusals are remembered too, so an owner that becomes right later stays refused until a
    // fresh ask or eviction.
    trustCache.store(key, answer);
    return answer;
}

void postToOwner(const ContextRecord& record, UINT offset, WPARAM wParam, LPARAM lParam) {
    const RecordKey key = keyOf(record);
    if (key.handle == 0) return;
    OwnReader own;
    if (key.owner == GetCurrentProcessId() && ownContexts.reader(key.handle, own) && own.window) {
        PostMessageW(own.window, own.msgBase + offset, wParam, lParam);
        return;
    }
    if (trustOf(key).trust != RecordTrust::right) return;
    PostMessageW(windowOf(key.window), key.msgBase + offset, wParam, lParam);
}

} // namespace WT
