// Construction order matters: the table region switches the plain Log on, and
// the ring registers its lock after the table's.
#include "frame/Globals.h"

#include "frame/ScopeExit.h"
#include "shared/LockRegistry.h"

namespace {
// Constructed first and destroyed last: once no region holds a lock any more,
// the crash filter that the first lock installed is taken out again.
const auto crashFilterRestorer = WT::scopeExit(restoreCrashFilter);
} // namespace

// Before the first lock operation: other processes ask for it to tell whether
// the process named in a lock word or owning a window is one of ours.
WT::ProcessMarker processMarker;
Log plainLog;
CtxManager ctxManager;
// What this process gave for its own contexts; the records may say otherwise.
WT::OwnContexts ownContexts;
LoggerList loggerList;
PerformanceCounter performanceCounter;
LoopArray loopArray;
WT::StrokeStage strokeStage;
// Needs no construction step: it holds its initial values from the start.
WT::WTPutter wtPutter;
