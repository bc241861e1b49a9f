// The locks this process may hold, freed by its unhandled-exception filter
// when it crashes.
#pragma once

#include "shared/CrossProcessLock.h"

#include <windows.h>

constexpr int lockRegistrySize = 128;

bool registerLock(LockWord* word);
void unregisterLock(LockWord* word);

// The unhandled-exception filter: frees every registered lock this process
// holds, then hands the exception to the filter that was installed before
// (with none, to the system's default handling).
LONG WINAPI releaseHeldLocks(EXCEPTION_POINTERS* info);

void installCrashFilter();
// Puts the earlier filter back, so no filter points into unloaded code.
void restoreCrashFilter();

namespace WT {
// Count of the registry entry for a word, 0 when it has none (for tests).
unsigned registeredLockCount(LockWord* word);
}
