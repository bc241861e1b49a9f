/*
 * Attaches the performance counters switched off; at detach, dumps them before detaching and ends
 * with logging.
 */
#include "frame/ProcessAttach.h"

#include "frame/Globals.h"

#include <windows.h>

void onProcessAttach() {
    performanceCounter.attach(false);
}

void onProcessDetach() {
    DWORD processId = GetCurrentProcessId();
    strokeStage.clear();
    performanceCounter.dump(processId);
    performanceCounter.detach();
    tearDownLogging();
}
