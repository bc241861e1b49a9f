// The packet producer of the driver process: chooses the context of the
// foreground window, runs each report through the stroke stage, stores the
// packets and posts the Wintab messages.
#pragma once

#include "shared/ContextRecord.h"
#include "shared/PenReport.h"
#include "shared/TabletInfo.h"
#include "stroke/StrokePoint.h"

#include <windows.h>
#include <cstdint>

namespace WT {

// Where the putter asks which window is in front; null restores
// GetForegroundWindow (tests replace it).
using ForegroundSource = HWND (*)();
void setForegroundSource(ForegroundSource source);

class WTPutter : public IWTPutter {
public:
    bool init(const TabletInfo& info, const void* cursorState);
    void uninit();
    void setTabletInfo(const TabletInfo& info);
    void setDebugout(uint32_t flag);
    int isControlCursor();
    // 0: no context in front; the report went nowhere. Otherwise the report
    // was taken, and the answer is the kind of context it went to, not an
    // error code: 1 a system or pen context (CXO_SYSTEM or CXO_PEN), 2 a
    // digitizing one, for which isControlCursor answers 1.
    int put(const PenReport& report);
    uint32_t produceData(const StrokePoint& point) override;
    // Makes the context of the foreground window (or of its process) the one
    // reports go to, raising it to the top; false, after telling the last
    // context that the pen left, when the foreground has none. While no
    // window at all is in front, a stroke in proximity keeps its context.
    bool takeForegroundContext();
    void onTimeout();

    void sendOverlapMessage(const ContextRecord* record);
    void sendProximityMessage(const ContextRecord* record, bool leaving);
    void sendPacketMessage(const ContextRecord* record, uint32_t serial);
    void sendCursorMessage(const ContextRecord* record, uint32_t serial);
    void sendLeaveContext();
    // WT_INFOCHANGE (the device) to the window of every open context.
    void sendInfoChange();

    bool initialised() const { return cursorState != nullptr; }

private:
    void resetProximity() {
        inProximity = false;
        isPhotoshop = false;
    }
    void copyTabletInfo(const TabletInfo& info);
    uint32_t cursorNumber() const;
    // The stroke's context still holds the handle it had when it was taken.
    bool strokeStaysInFlux() const;
    // Stores the packets of one report, one for each button that changes
    // beyond the first, in button-number order, so that a context reading
    // relative buttons sees every press and release; the serials stored
    // (none: 0), at most one per button.
    struct Stored {
        uint32_t serials[33];  // the first `count`
        uint32_t count = 0;
    };
    Stored storeReport(PenReport report);
    void postPackets(const Stored& stored);

    ContextRecord* context = nullptr;
    uint32_t contextHandle = 0;
    bool inProximity = false;
    PenReport lastReport{};
    // The buttons of the packet last stored and its context: another context,
    // or this one raised again (0), starts with none down.
    uint32_t storedButtons = 0;
    uint32_t storedHandle = 0;
    const void* cursorState = nullptr;
    wchar_t className[256] = {};
    bool isPhotoshop = false;
};

} // namespace WT

// The process-wide producer that the driver interface feeds.
extern WT::WTPutter wtPutter;
