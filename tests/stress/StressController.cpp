// The stress run: five real processes (one driver, four applications) use
// the library at once for a given time while this controller terminates
// them at random moments, also while they hold a shared lock, makes them
// crash inside locked operations (and linger after the crash, as a process
// that an error reporter or a debugger holds), restarts them, checks the
// shared regions under their locks and watches for processes that stop
// making progress.
//
//   wtstress [--seconds N] [--seed S] [--hostile]
//
// It ends with one line
//   summary: operations=.. faults=.. hangs=.. torn=.. violations=.. unexpected-exits=..
// and exits with 0 when hangs, torn packets, violations, unexpected exits and
// messages to windows nobody asked them for are all 0.
//
// With --hostile no process is made to fail; instead a sixth process, which
// never loads the library, writes random bytes and extreme values into both
// regions for the given time, while the applications call every export with
// guard bytes around their buffers. It then stops, and a context opened by
// this controller must get the driver's packets within a second:
//   summary: operations=.. scribbles=.. hangs=.. violations=.. unexpected-exits=.. strays=.. recovered-ms=..
#include "stress/StressShared.h"

#include "common/NotReady.h"
#include "common/PlainWindow.h"
#include "common/Program.h"
#include "common/StartProgram.h"
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "delivery/PacketFunctions.h"
#include "frame/UniqueHandle.h"
#include "shared/LoopArray.h"
#include "support/FullPacket.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace WT::stress;

namespace {

constexpr ULONGLONG hangAfterMs = 5000;
// A crashed worker is left standing longer than a hang takes to be seen, so
// a process that waits for it is caught.
constexpr ULONGLONG lingerMs = hangAfterMs + 1000;

struct Worker {
    WT::UniqueHandle process;
    DWORD id = 0;
    bool faultPending = false;  // the next exit is one we caused
    bool commanded = false;     // ... by a command it may yet decline
    unsigned* faultCount = nullptr;  // counted once the process has ended
    ULONGLONG restartAt = 0;
    uint32_t lastProgress = 0;
    ULONGLONG progressAt = 0;
    ULONGLONG crashSeenAt = 0;  // 0 until it is seen crashing
    bool endedLingering = false;
};

struct Totals {
    unsigned terminated = 0, killedHolding = 0, crashedInLock = 0, crashedInCopy = 0, restarts = 0;
    unsigned lingered = 0, debuggersClosed = 0;
    // The longest a working worker went without progress, and the longest of
    // those pauses that overlapped a crashed worker's lingering.
    ULONGLONG longestPause = 0, longestPauseWhileLingering = 0;
    ULONGLONG lastLingerAt = 0;
    unsigned hangs = 0, violations = 0, torn = 0, unexpectedExits = 0, checks = 0, slotsChecked = 0;
    unsigned faults() const { return terminated + killedHolding + crashedInLock + crashedInCopy; }
};

Control* control = nullptr;
Worker workers[slotCount];
Totals totals;
std::mt19937 rng;
unsigned notes = 0;
// A worker that could not make a window: the run tests nothing and stops.
int notReadyWorker = -1;

void violation(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
void violation(const char* format, ...) {
    totals.violations += 1;
    if (++notes > 20) return;
    char text[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WT::say("invariant violation: %s", text);
}

bool alive(const Worker& w) { return w.process && WaitForSingleObject(w.process.get(), 0) == WAIT_TIMEOUT; }

void start(int slot) {
    Worker& w = workers[slot];
    Slot& s = control->slots[slot];
    s.processId = 0;
    s.ready = 0;
    s.command = commandNone;
    s.holding = 0;
    s.crashing = 0;
    s.lingering = 0;
    std::wstring path = WT::besideProgram(L"wtstressworker.exe");
    const wchar_t* role = slot == 0 ? L"driver " : slot == hostileSlot ? L"hostile " : L"app ";
    std::wstring line = L"\"" + path + L"\" " + role + std::to_wstring(slot) + L" " +
                        std::to_wstring(rng());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    WT::UniqueProcessInformation info;
    if (!WT::startProgram(path, line, startup, info)) {
        WT::say("cannot start %ls", path.c_str());
        w.restartAt = GetTickCount64() + 500;
        return;
    }
    w.process = info.takeProcess();
    w.id = info.processId();
    s.processId = info.processId();
    w.faultPending = false;
    w.commanded = false;
    w.faultCount = nullptr;
    w.restartAt = 0;
    w.lastProgress = s.progress;
    w.progressAt = GetTickCount64();
    w.crashSeenAt = 0;
    w.endedLingering = false;
}

const char* lockHolderName(uint32_t holder) {
    static char text[64];
    if (holder == 0) return "free";
    for (int i = 0; i < slotCount; ++i)
        if (workers[i].id == holder) {
            std::snprintf(text, sizeof text, "worker %d (%u)", i, holder);
            return text;
        }
    std::snprintf(text, sizeof text, "process %u", holder);
    return text;
}

// ------------------------------------------------------------- invariants

uint32_t lastHandleSeen = 0;

void checkTable() {
    ContextRegion* region = ctxManager.region();
    if (!region) return;
    // Through the library's own table lock: if a holder died, the checker
    // may be the one that takes the lock over, and then the one that repairs.
    ContextRegion copy;
    ctxManager.withTable([&](ContextRegion& table) { std::memcpy(&copy, &table, sizeof copy); });
    totals.checks += 1;
    if (copy.lastHandle < lastHandleSeen) violation("lastHandle went back from %u to %u", lastHandleSeen, copy.lastHandle);
    lastHandleSeen = copy.lastHandle;
    std::set<uint32_t> handles;
    std::vector<uint32_t> orders;
    for (int i = 0; i < contextTableSize; ++i) {
        const ContextRecord& r = copy.table[i];
        if (r.slotIndex != static_cast<uint32_t>(i)) violation("record %d has slot index %u", i, r.slotIndex);
        if (r.handle == 0) {
            if (r.overlapOrder != 3 || r.ownerProcessId != 0 || r.ownerWindow != 0)
                violation("free record %d not reset (order %u, owner %u)", i, r.overlapOrder, r.ownerProcessId);
            continue;
        }
        if (!handles.insert(r.handle).second) violation("handle %u twice in the table", r.handle);
        if (r.handle > copy.lastHandle) violation("handle %u beyond lastHandle %u", r.handle, copy.lastHandle);
        if (r.packetSize != storedSize(r.logContext.lcPktData))
            violation("record %d: packet size %u for pktData %#x", i, r.packetSize, r.logContext.lcPktData);
        orders.push_back(r.overlapOrder);
    }
    // Distinct and inside the table, as the library's own soundness rule has
    // it; a gap is sound: an open makes its context below all others and
    // raises it under a later hold of the lock.
    std::vector<bool> seen(contextTableSize, false);
    for (uint32_t order : orders) {
        if (order >= static_cast<uint32_t>(contextTableSize) || seen[order]) {
            std::string all;
            for (int i = 0; i < contextTableSize; ++i)
                all += " " + std::to_string(copy.table[i].handle) + "@" + std::to_string(copy.table[i].overlapOrder);
            violation("overlap orders are not distinct orders of the table:%s", all.c_str());
            break;
        }
        seen[order] = true;
    }
}

void checkRing() {
    RingRegion* region = loopArray.region();
    if (!region) return;
    static RingRegion copy;
    {
        LockGuard lock(loopArray.ringLock());
        std::memcpy(&copy, region, sizeof copy);
    }
    const uint32_t w = copy.writeCounter, r = copy.readCounter;
    if (w <= r || w - r - 1 > ringMaxQueued) {
        violation("ring counters write %u read %u (%u queued)", w, r, w - r - 1);
        return;
    }
    for (uint32_t serial = r + 1; serial < w; ++serial) {
        const PacketSlot& slot = copy.slots[serial % ringSlotCount];
        totals.slotsChecked += 1;
        if (slot.pkSerialNumber != serial) {
            violation("queued serial %u sits in a slot holding serial %u", serial, slot.pkSerialNumber);
            return;
        }
        std::string fault = packetFault(fromSlot(slot));
        if (!fault.empty()) {
            totals.torn += 1;
            if (++notes <= 20) WT::say("torn packet in the ring at serial %u: %s", serial, fault.c_str());
            return;
        }
    }
}

// ------------------------------------------------------------------ faults

void injectFault() {
    std::vector<int> candidates;
    for (int i = 0; i < slotCount; ++i)
        if (alive(workers[i]) && control->slots[i].ready && !workers[i].faultPending) candidates.push_back(i);
    if (candidates.empty()) return;
    const int victim = candidates[rng() % candidates.size()];
    Worker& w = workers[victim];
    Slot& s = control->slots[victim];
    const unsigned kind = rng() % 7;
    w.faultPending = true;
    if (kind == 0) {
        TerminateProcess(w.process.get(), 0xDEAD);
        w.faultCount = &totals.terminated;
        return;
    }
    if (kind == 1 || kind == 2) {
        // Caught in the act: the word holds the victim's id as it is killed.
        volatile uint32_t* words[] = {&ctxManager.region()->tableLock, &loopArray.region()->ringLock};
        ULONGLONG until = GetTickCount64() + 300;
        while (GetTickCount64() < until) {
            for (auto* word : words) {
                if (*word == w.id) {
                    TerminateProcess(w.process.get(), 0xDEAD);
                    w.faultCount = &totals.killedHolding;
                    return;
                }
            }
        }
        // Not caught: have it take a lock and kill it there.
        s.command = kind == 1 ? commandHoldTable : commandHoldRing;
        ULONGLONG deadline = GetTickCount64() + 3000;
        while (!s.holding && alive(w) && GetTickCount64() < deadline && s.command != commandNone) Sleep(1);
        TerminateProcess(w.process.get(), 0xDEAD);
        w.faultCount = s.holding ? &totals.killedHolding : &totals.terminated;
        return;
    }
    w.commanded = true;
    if (kind == 6) {
        s.command = commandCrashLinger;
        w.faultCount = &totals.crashedInLock;
        return;
    }
    if (kind == 3 && victim != 0) {
        s.command = commandCrashInCopy;
        w.faultCount = &totals.crashedInCopy;
        return;
    }
    s.command = (rng() & 1) ? commandCrashTable : commandCrashRing;
    w.faultCount = &totals.crashedInLock;
}

// ---------------------------------------------------------------- watching

uint64_t creationTime(HANDLE process) {
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(process, &creation, &exit, &kernel, &user)) return 0;
    return (static_cast<uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

// Wine's crash debugger, started by the crashed worker as its child, stays
// after the worker ends while its crash dialog waits for a click: closed as a
// user would close the dialog.
void closeDebuggerOf(const Worker& w) {
    BOOL debugged = FALSE;
    if (!CheckRemoteDebuggerPresent(w.process.get(), &debugged) || !debugged) return;
    const uint64_t workerStarted = creationTime(w.process.get());
    WT::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        // Only the debugger: the worker may also have started the desktop.
        if (entry.th32ParentProcessID != w.id || lstrcmpiW(entry.szExeFile, L"winedbg.exe") != 0) continue;
        WT::UniqueHandle child(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                           entry.th32ProcessID));
        // Started after the worker: its child, not an older process whose
        // parent had the same id.
        if (!child || creationTime(child.get()) < workerStarted) continue;
        TerminateProcess(child.get(), 0xDEAD);
        totals.debuggersClosed += 1;
    }
}

// A worker that crashed as asked and still stands: its own filter or a
// debugger holds it. Ended once it has stood long enough.
bool watchCrashed(Worker& w, const Slot& s, ULONGLONG now, bool stopping) {
    if (!s.crashing) {
        w.crashSeenAt = 0;
        return false;
    }
    if (!w.crashSeenAt) w.crashSeenAt = now;
    totals.lastLingerAt = now;
    if (stopping || now - w.crashSeenAt >= lingerMs) {
        closeDebuggerOf(w);
        TerminateProcess(w.process.get(), 0xDEAD);
        if (!w.endedLingering) totals.lingered += 1;
        w.endedLingering = true;
    }
    w.progressAt = now;
    return true;
}

void watch(int slot, ULONGLONG now, bool stopping) {
    Worker& w = workers[slot];
    Slot& s = control->slots[slot];
    if (!w.process) {
        if (!stopping && w.restartAt && now >= w.restartAt) {
            start(slot);
            totals.restarts += 1;
        }
        return;
    }
    if (!alive(w)) {
        DWORD code = 0;
        GetExitCodeProcess(w.process.get(), &code);
        if (code == static_cast<DWORD>(WT::notReadyExitCode)) {
            // It said why itself; the machine, not the library, is at fault.
            if (notReadyWorker < 0) notReadyWorker = slot;
        } else if (!w.faultPending && !(stopping && code == 0)) {
            totals.unexpectedExits += 1;
            WT::say("worker %d (%lu) ended by itself with code %#lx while doing %u", slot, w.id, code, s.operation);
        }
        if (w.faultPending && s.command == commandCrashInCopy && code != 0xC0000005 && !w.endedLingering)
            WT::say("worker %d ended with %#lx, not by the crash it was asked for", slot, code);
        if (w.faultPending && w.faultCount) *w.faultCount += 1;
        w.process.reset();
        w.restartAt = now + 20 + rng() % 300;
        return;
    }
    // A lock it could not take in time: the command was given up.
    if (w.commanded && s.command == commandNone && !s.holding) {
        w.faultPending = w.commanded = false;
        w.faultCount = nullptr;
    }
    if (w.faultPending && watchCrashed(w, s, now, stopping)) return;
    if (s.progress != w.lastProgress) {
        const ULONGLONG pause = now - w.progressAt;
        totals.longestPause = std::max(totals.longestPause, pause);
        if (totals.lastLingerAt >= w.progressAt)
            totals.longestPauseWhileLingering = std::max(totals.longestPauseWhileLingering, pause);
        w.lastProgress = s.progress;
        w.progressAt = now;
        return;
    }
    // Starting up, or holding a lock on our request, is not a hang.
    if (!s.ready || s.holding) {
        w.progressAt = now;
        return;
    }
    if (now - w.progressAt >= hangAfterMs) {
        totals.hangs += 1;
        WT::say("hang: worker %d (%lu) made no progress for %llu ms while doing %u; table lock %s, ring lock %s", slot,
               w.id, now - w.progressAt, s.operation, lockHolderName(ctxManager.region()->tableLock),
               lockHolderName(loopArray.region()->ringLock));
        w.faultPending = true;
        TerminateProcess(w.process.get(), 0xDEAD);
    }
}

} // namespace

namespace {

int workerCount = hostileSlot;  // a hostile run has one more
bool controllerNotReady = false;  // no window for the context of the recovery

void watchFor(ULONGLONG milliseconds, bool ordinary, ULONGLONG begin) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    ULONGLONG nextFault = GetTickCount64() + 1000 + rng() % 1000, nextStatus = GetTickCount64() + 5000;
    for (ULONGLONG now = GetTickCount64(); now < end && notReadyWorker < 0; now = GetTickCount64()) {
        for (int i = 0; i < workerCount; ++i) watch(i, now, false);
        // While the regions are scribbled on, only what the workers see counts.
        if (ordinary) {
            checkTable();
            checkRing();
            if (now >= nextFault) {
                injectFault();
                nextFault = now + 200 + rng() % 800;
            }
        }
        if (now >= nextStatus) {
            unsigned operations = 0;
            for (const Slot& s : control->slots) operations += s.operations;
            WT::say("%llu s: operations %u, faults %u", (now - begin) / 1000, operations, totals.faults());
            nextStatus = now + 5000;
        }
        Sleep(2);
    }
}

// Everybody ends cleanly; one that cannot is stuck.
void stopWorkers() {
    control->stop = 1;
    ULONGLONG stopBy = GetTickCount64() + hangAfterMs;
    for (;;) {
        bool any = false;
        for (int i = 0; i < workerCount; ++i) {
            watch(i, GetTickCount64(), true);
            any = any || workers[i].process;
        }
        if (!any) return;
        if (GetTickCount64() >= stopBy) {
            for (int i = 0; i < workerCount; ++i) {
                if (!alive(workers[i])) continue;
                totals.hangs += 1;
                WT::say("hang: worker %d (%lu) did not stop, doing %u", i, workers[i].id, control->slots[i].operation);
                workers[i].faultPending = true;
                TerminateProcess(workers[i].process.get(), 0xDEAD);
                WaitForSingleObject(workers[i].process.get(), 5000);
            }
            return;
        }
        Sleep(5);
    }
}

// Once the scribbling has stopped and the applications have closed their
// contexts, a context opened now gets the driver's packets, whole, within a
// second. The milliseconds it took, or 0 when none came.
unsigned recoveredAfter() {
    HWND window = WT::makePlainWindow(L"WTStressRecoveryWindow", L"stress recovery", WS_OVERLAPPEDWINDOW, nullptr, 200);
    if (!window) {
        controllerNotReady = true;
        return 0;
    }
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    LOGCONTEXTW lc{};
    lstrcpyW(lc.lcName, L"stress recovery");
    lc.lcOptions = CXO_MESSAGES;
    lc.lcMsgBase = WT_DEFBASE;
    lc.lcPktData = 0x3FFF;
    const ULONGLONG start = GetTickCount64();
    HCTX context = WTOpenW(window, &lc, TRUE);
    if (!context) violation("WTOpenW failed once the scribbling had stopped");
    std::vector<unsigned char> buffer(64 * layoutSize(0x3FFF));
    unsigned elapsed = 0, read = 0;
    std::string fault = "none read";
    while (context && elapsed == 0 && GetTickCount64() - start < 1000) {
        const int n = WTPacketsGet(context, 64, buffer.data());
        for (int i = 0; i < n && elapsed == 0; ++i, ++read) {
            const ReadPacket packet = parsePacket(0x3FFF, buffer.data() + static_cast<size_t>(i) * layoutSize(0x3FFF));
            fault = packetFault(packet);
            if (WT::handleValue(packet.fields.pkContext) != WT::handleValue(context)) fault = "another context's";
            if (fault.empty()) elapsed = static_cast<unsigned>(GetTickCount64() - start) + 1;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    }
    if (elapsed == 0) {
        uint32_t r = 0, w = 0;
        loopArray.counters(r, w);
        violation("no packet within a second for a context opened once the scribbling had stopped (%u read, the "
                  "last: %s; in front: %s; order %d; ring %u..%u; driver at %u)",
                  read, fault.c_str(), GetForegroundWindow() == window ? "it" : "another window",
                  ctxManager.getOverlapOrder(static_cast<uint32_t>(WT::handleValue(context))), r, w,
                  control->slots[0].progress);
    }
    if (context) WTClose(context);
    DestroyWindow(window);
    return elapsed;
}

// The hostile run: the applications and the driver go on while the hostile
// process writes into both regions; then it stops, and a new context works.
unsigned runHostileRun(unsigned seconds, ULONGLONG begin) {
    control->scribble = 1;
    watchFor(seconds * 1000ull, false, begin);
    if (notReadyWorker >= 0) return 0;
    control->scribble = 0;
    control->appsStop = 1;
    const ULONGLONG settleBy = GetTickCount64() + 3000;
    for (bool idle = false; !idle && GetTickCount64() < settleBy; Sleep(5)) {
        idle = true;
        for (int i = 1; i < hostileSlot; ++i) idle = idle && (!alive(workers[i]) || control->slots[i].idle);
    }
    return recoveredAfter();
}

struct Options {
    unsigned seconds = 20;
    uint32_t seed = GetTickCount();
    bool hostile = false;
};

Options readOptions(int argc, wchar_t** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::wstring option = argv[i];
        if (option == L"--hostile") options.hostile = true;
        else if (option == L"--seconds" && i + 1 < argc) options.seconds = static_cast<unsigned>(std::wcstoul(argv[++i], nullptr, 10));
        else if (option == L"--seed" && i + 1 < argc) options.seed = static_cast<uint32_t>(std::wcstoul(argv[++i], nullptr, 0));
    }
    return options;
}

// The summary lines; the exit code.
int report(bool hostile, unsigned recoveredMs) {
    unsigned operations = 0, packets = 0, strays = 0;
    for (int i = 0; i < hostileSlot; ++i) {
        const Slot& s = control->slots[i];
        operations += s.operations;
        packets += s.packets;
        totals.torn += s.torn;
        totals.violations += s.violations;
    }
    for (const Slot& s : control->slots) strays += s.strays;
    WT::say("operations %u, packets checked %u (and %u queued slots), invariant checks %u", operations, packets,
           totals.slotsChecked, totals.checks);
    bool clean = totals.hangs == 0 && totals.torn == 0 && totals.violations == 0 && totals.unexpectedExits == 0 && strays == 0;
    if (hostile) {
        WT::say("summary: operations=%u scribbles=%u hangs=%u violations=%u unexpected-exits=%u strays=%u recovered-ms=%u",
               operations, control->slots[hostileSlot].operations, totals.hangs, totals.violations,
               totals.unexpectedExits, strays, recoveredMs);
        return clean && recoveredMs > 0 ? 0 : 1;
    }
    WT::say("faults %u: terminated %u, killed holding a lock %u, crashed in a lock %u, crashed copying packets %u; "
           "restarts %u; crashed workers that lingered %u, their debuggers closed %u",
           totals.faults(), totals.terminated, totals.killedHolding, totals.crashedInLock, totals.crashedInCopy,
           totals.restarts, totals.lingered, totals.debuggersClosed);
    WT::say("longest pause of a working worker %llu ms, %llu ms while a crashed one lingered", totals.longestPause,
           totals.longestPauseWhileLingering);
    WT::say("summary: operations=%u faults=%u hangs=%u torn=%u violations=%u unexpected-exits=%u", operations,
           totals.faults(), totals.hangs, totals.torn, totals.violations, totals.unexpectedExits);
    if (strays) WT::say("messages to windows nobody asked them for: %u", strays);
    return clean ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const Options options = readOptions(argc, argv);
    const bool hostile = options.hostile;
    rng.seed(options.seed);
    if (hostile) workerCount = hostileSlot + 1;
    WT::say("stress: %u s, seed %u, 1 driver and %d applications%s", options.seconds, options.seed, hostileSlot - 1,
           hostile ? ", and a process that writes into the shared regions" : "");
    if (!ctxManager.mapped() || !loopArray.mapped()) {
        WT::say("the shared regions are not mapped");
        return 2;
    }
    WT::UniqueHandle controlMapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                       sizeof(Control), controlRegionName));
    if (!controlMapping) return 2;
    WT::UniqueMapView controlView(MapViewOfFile(controlMapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    control = static_cast<Control*>(controlView.get());
    if (!control) return 2;
    std::memset(control, 0, sizeof *control);
    control->hostile = hostile ? 1 : 0;

    for (int i = 0; i < workerCount; ++i) start(i);
    const ULONGLONG begin = GetTickCount64();
    unsigned recoveredMs = 0;
    if (hostile) recoveredMs = runHostileRun(options.seconds, begin);
    else watchFor(options.seconds * 1000ull, true, begin);
    stopWorkers();
    if (!hostile) {
        checkTable();
        checkRing();
    }

    if (notReadyWorker >= 0 || controllerNotReady) {
        if (controllerNotReady) WT::say("%sstress controller: %s; the run tested nothing", WT::notReadyPrefix, WT::noWindowText);
        else WT::say("%sstress worker %d: %s; the run tested nothing", WT::notReadyPrefix, notReadyWorker, WT::noWindowText);
        return WT::notReadyExitCode;
    }
    return report(hostile, recoveredMs);
}
