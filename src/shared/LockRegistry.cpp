#include "shared/LockRegistry.h"

#include "shared/SharedMapping.h"

namespace {

struct RegistryEntry {
    LockWord* word;
    uint32_t count;
};

RegistryEntry registry[lockRegistrySize];
LockWord registrySpinWord = 0;
LPTOP_LEVEL_EXCEPTION_FILTER earlierFilter = nullptr;
bool filterInstalled = false;

// Only a word inside a view that can be written: the filter runs when the
// process is failing already, and must not fault again.
void freeIfHeld(LockWord* word) {
    if (!WT::isWritableMemory(word, sizeof *word)) return;
    InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(word), 0, static_cast<LONG>(ownLockId()));
}

} // namespace

bool registerLock(LockWord* word) {
    if (!WT::isWritableMemory(word, sizeof *word)) return false;
    LockGuard guard(&registrySpinWord);
    for (auto& entry : registry) {
        if (entry.word == word) {
            entry.count += 1;
            return true;
        }
    }
    for (auto& entry : registry) {
        if (!entry.word) {
            entry.word = word;
            entry.count = 1;
            // Registered as a region is set up: an earlier process with our
            // id may have left the word held, and may be idle for good.
            WT::freeIfLeftUnderOwnId(word);
            return true;
        }
    }
    return false;
}

void unregisterLock(LockWord* word) {
    LockGuard guard(&registrySpinWord);
    for (auto& entry : registry) {
        if (entry.word != word || !word) continue;
        if (--entry.count == 0) {
            freeIfHeld(word);
            entry = RegistryEntry{};
        }
    }
}

LONG WINAPI releaseHeldLocks(EXCEPTION_POINTERS* info) {
    // The process is failing: the registry is read without its spin word.
    for (auto& entry : registry) {
        if (!entry.word) continue;
        freeIfHeld(entry.word);
        entry = RegistryEntry{};
    }
    if (earlierFilter) return earlierFilter(info);
    // No filter before ours: the system goes on as if we had none.
    return EXCEPTION_CONTINUE_SEARCH;
}

void installCrashFilter() {
    if (filterInstalled) return;
    filterInstalled = true;
    earlierFilter = SetUnhandledExceptionFilter(releaseHeldLocks);
}

void restoreCrashFilter() {
    if (!filterInstalled) return;
    filterInstalled = false;
    LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(earlierFilter);
    // Someone installed a filter after ours: leave theirs in place.
    if (current != releaseHeldLocks) SetUnhandledExceptionFilter(current);
    earlierFilter = nullptr;
}

unsigned WT::registeredLockCount(LockWord* word) {
    LockGuard guard(&registrySpinWord);
    for (auto& entry : registry)
        if (entry.word == word) return entry.count;
    return 0;
}
