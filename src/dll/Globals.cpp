// The process-wide objects, each declared by its own subsystem's header and
// defined here alone: constructed before the entry point runs and destroyed
// in reverse order at unload. Construction order matters: the table region
// switches the plain Log on, and the ring registers its lock after the table's.
#include "contexts/CtxManager.h"
#include "contexts/OwnContexts.h"
#include "delivery/RelativePackets.h"
#include "diag/Log.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceCounter.h"
#include "frame/ScopeExit.h"
#include "producer/WTPutter.h"
#include "shared/LockRegistry.h"
#include "shared/LoopArray.h"
#include "shared/ProcessMarker.h"
#include "shared/WriterFlag.h"
#include "stroke/StrokeStage.h"

namespace {
// Constructed first and destroyed last: once no region holds a lock any more,
// the crash filter that the first lock installed is taken out again.
const auto crashFilterRestorer = WT::scopeExit(restoreCrashFilter);
} // namespace

// Before the first lock operation: other processes ask for it to tell whether
// the process named in a lock word or owning a window is one of ours.
WT::ProcessMarker processMarker;
// Before the first lock too, and gone after the last: the driver's flag that
// it waits for a lock, which this process's readers honour.
SharedWriterFlagMapping writerFlagMapping;
Log plainLog;
CtxManager ctxManager;
// What this process gave for its own contexts; the records may say otherwise.
WT::OwnContexts ownContexts;
// What this process's relative packets are taken against; no region's.
WT::RelativeBases relativeBases;
LoggerList loggerList;
PerformanceCounter performanceCounter;
LoopArray loopArray;
WT::StrokeStage strokeStage;
// Needs no construction step: it holds its initial values from the start.
WT::WTPutter wtPutter;
