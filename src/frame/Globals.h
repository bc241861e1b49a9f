// The process-wide objects, constructed before the entry point runs and
// destroyed in reverse order at unload (see Globals.cpp for the order).
#pragma once

#include "contexts/CtxManager.h"
#include "contexts/OwnContexts.h"
#include "diag/Log.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceCounter.h"
#include "producer/WTPutter.h"
#include "shared/LoopArray.h"
#include "shared/ProcessMarker.h"
#include "stroke/StrokeStage.h"

extern WT::ProcessMarker processMarker;
extern Log plainLog;
extern CtxManager ctxManager;
extern WT::OwnContexts ownContexts;
extern LoggerList loggerList;
extern PerformanceCounter performanceCounter;
extern LoopArray loopArray;
extern WT::StrokeStage strokeStage;
extern WT::WTPutter wtPutter;
