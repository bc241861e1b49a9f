#include "producer/WTPutter.h"

#include "contexts/CtxManager.h"
#include "contexts/RecordTrust.h"
#include "delivery/PacketBuilder.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceScope.h"
#include "frame/Wintab.h"
#include "info/InfoTables.h"
#include "producer/DriverCursorState.h"
#include "shared/LoopArray.h"
#include "stroke/StrokeStage.h"

#include <cstring>

namespace WT {

namespace {

// Only to a window whose owner asked for these messages (RecordTrust.h).
void post(const ContextRecord* record, UINT offset, WPARAM wParam, LPARAM lParam) {
    postToOwner(*record, offset, wParam, lParam);
}

} // namespace

void WTPutter::copyTabletInfo(const TabletInfo& info) {
    TabletInfo* shared = ctxManager.tabletInfo();
    const bool first = shared && !describesTablet(shared) && describesTablet(&info);
    if (shared) std::memcpy(shared, &info, sizeof info);
    refreshInfoTables(info);
    // Programs started before the driver answered from an empty description;
    // those that listen re-read the device now.
    if (first) sendInfoChange();
}

bool WTPutter::init(const TabletInfo& info, const void* state) {
    PerformanceScope scope("WTPutter::init()");
    resetProximity();
    copyTabletInfo(info);
    cursorState = state;
    return true;
}

void WTPutter::setTabletInfo(const TabletInfo& info) {
    PerformanceScope scope("WTPutter::setTabletInfo()");
    copyTabletInfo(info);
}

void WTPutter::setDebugout(uint32_t flag) {
    PerformanceScope scope("WTPutter::setDebugout()");
    if (TabletInfo* shared = ctxManager.tabletInfo()) shared->debugOutput = flag != 0 ? 1 : 0;
}

void WTPutter::uninit() {
    PerformanceScope scope("WTPutter::uninit()");
    onTimeout();
    if (TabletInfo* shared = ctxManager.tabletInfo()) shared->deviceId = 0;
    // The cursor record stays: a driver that calls Uninit when the tablet is
    // unplugged goes on putting reports when it comes back, without Init.
}

uint32_t WTPutter::cursorNumber() const {
    // Before the first init there is no driver record to read.
    return cursorState ? cursorNumberOf(cursorState) : 1;
}

namespace {
ForegroundSource foregroundSource = nullptr;
}

void setForegroundSource(ForegroundSource source) { foregroundSource = source; }

bool WTPutter::strokeStaysInFlux() const {
    if (!inProximity || !context || contextHandle == 0) return false;
    return *static_cast<const volatile uint32_t*>(&context->handle) == contextHandle;
}

bool WTPutter::takeForegroundContext() {
    PerformanceScope scope("WTPutter::takeForegroundContext()");
    HWND foreground = foregroundSource ? foregroundSource() : GetForegroundWindow();
    // The class name matters only when a proximity period opens, and
    // produceData reads it then: a server round trip per report saved.
    if (foreground) {
        if (ContextRecord* record = ctxManager.getContextByWnd(foreground)) {
            if (record->overlapOrder != 0) {
                ctxManager.setTop(record->handle);
                resetProximity();
                // Raised, it reads from an emptied ring and from none down.
                storedHandle = 0;
            }
            context = record;
            contextHandle = record->handle;
            return true;
        }
    } else if (strokeStaysInFlux()) {
        // No window is in front while activation passes between programs:
        // the stroke stays with its context instead of leaving it for a report.
        return true;
    }
    resetProximity();
    sendLeaveContext();
    return false;
}

int WTPutter::put(const PenReport& report) {
    PerformanceScope scope("WTPutter::put()");
    if (!takeForegroundContext()) return 0;
    strokeStage.put(ctxManager.tabletInfo(), report, *this);
    lastReport = report;
    return (context->logContext.lcOptions & (CXO_SYSTEM | CXO_PEN)) ? 1 : 2;
}

uint32_t WTPutter::produceData(const StrokePoint& point) {
    PerformanceScope scope("WTPutter::produceData()");
    if (!context) return 0;
    const bool opening = !inProximity;
    uint32_t firstSerial = 0;
    if (opening) {
        inProximity = true;
        logDebug("WTPutter::produceData() WT_PROXIMITY");
        if (HWND foreground = GetForegroundWindow()) {
            GetClassNameW(foreground, className, 255);
            if (std::wcscmp(className, L"Photoshop") == 0) isPhotoshop = true;
        }
        firstSerial = loopArray.nextSerial();
    }
    const Stored stored = storeReport(point.report);
    // The stroke's first packet is queued before the messages that announce
    // it: a program that reads one packet on the entering WT_PROXIMITY finds it.
    if (opening) {
        if (!isPhotoshop) sendOverlapMessage(context);
        sendProximityMessage(context, false);
        sendCursorMessage(context, firstSerial);
    }
    postPackets(stored);
    return stored.count ? stored.serials[stored.count - 1] : 0;
}

WTPutter::Stored WTPutter::storeReport(PenReport report) {
    Stored stored;
    // An application that throws its queue away also restarts the serials,
    // yet its next packet goes on from the newest thrown away: only another
    // context, or this one raised again, starts from none down.
    if (contextHandle != storedHandle) storedButtons = 0;
    const uint32_t target = report.buttons;
    const uint32_t cursor = cursorNumber();
    uint32_t buttons = storedButtons;
    do {
        const uint32_t changed = buttons ^ target;
        // Each step takes the lowest button that still differs; the last, the report's own.
        buttons = (changed & (changed - 1)) ? buttons ^ (changed & (0u - changed)) : target;
        report.buttons = buttons;
        // 0: the context was closed meanwhile and nothing was stored.
        const uint32_t serial = putPacket(loopArray, *context, report, cursor);
        if (serial == 0) break;
        stored.serials[stored.count++] = serial;
        storedButtons = buttons;
        storedHandle = contextHandle;
    } while (buttons != target);
    return stored;
}

void WTPutter::postPackets(const Stored& stored) {
    for (uint32_t i = 0; i < stored.count; ++i) sendPacketMessage(context, stored.serials[i]);
}

void WTPutter::onTimeout() {
    PerformanceScope scope("WTPutter::onTimeout()");
    if (!inProximity) return;
    resetProximity();
    if (!takeForegroundContext()) return; // it has told the last context that the pen left
    // The pen has left: no pressure and no button down, so that programs
    // that ignore WT_PROXIMITY see the release too.
    lastReport.pressure = 0;
    lastReport.buttons = 0;
    postPackets(storeReport(lastReport));
    sendLeaveContext();
}

int WTPutter::isControlCursor() {
    PerformanceScope scope("WTPutter::isControlCursor()");
    if (!takeForegroundContext()) return 0;
    return (context->logContext.lcOptions & (CXO_SYSTEM | CXO_PEN)) ? 0 : 1;
}

void WTPutter::sendOverlapMessage(const ContextRecord* record) {
    PerformanceScope scope("WTPutter::sendOverlapMessage()");
    if (record) post(record, WT_CTXOVERLAP_OFFSET, record->handle, CXS_ONTOP);
}

void WTPutter::sendProximityMessage(const ContextRecord* record, bool leaving) {
    PerformanceScope scope("WTPutter::sendProximityMessage()");
    if (record) post(record, WT_PROXIMITY_OFFSET, record->handle, leaving ? 0 : 1);
}

void WTPutter::sendPacketMessage(const ContextRecord* record, uint32_t serial) {
    PerformanceScope scope("WTPutter::sendPacketMessage()");
    if (record) post(record, WT_PACKET_OFFSET, serial, record->handle);
}

void WTPutter::sendCursorMessage(const ContextRecord* record, uint32_t serial) {
    PerformanceScope scope("WTPutter::sendCursorMessage()");
    if (record && (record->logContext.lcOptions & CXO_CSRMESSAGES)) post(record, WT_CSRCHANGE_OFFSET, serial, record->handle);
}

void WTPutter::sendInfoChange() {
    PerformanceScope scope("WTPutter::sendInfoChange()");
    ContextRecord open[contextTableSize];
    int count = 0;
    ctxManager.withTable([&](ContextRegion& region) {
        for (const ContextRecord& record : region.table)
            if (record.handle != 0) open[count++] = record;
    });
    for (int i = 0; i < count; ++i) post(&open[i], WT_INFOCHANGE_OFFSET, 0, MAKELPARAM(WTI_DEVICES, 0));
}

void WTPutter::sendLeaveContext() {
    PerformanceScope scope("WTPutter::sendLeaveContext()");
    if (context) sendProximityMessage(context, true);
}

} // namespace WT
