#include "delivery/PacketBuilder.h"

#include "contexts/CtxManager.h"
#include "delivery/PacketConversion.h"
#include "diag/PerformanceScope.h"

#include <cmath>

namespace {

constexpr uint32_t changedOnEveryPacket = 0x15D4;

// The fields a packet is made from, into a private record, under the table
// lock: another process may close or reuse the record at any time.
ContextRecord copyForPacket(ContextRecord& context) {
    ContextRecord copy{};
    TableLock table(ctxManager, TableLock::reading, LockRole::writer);
    copy.handle = context.handle;
    copy.realCursor = context.realCursor;
    copy.saiVersion11 = context.saiVersion11;
    const LOGCONTEXTW& lc = context.logContext;
    copy.logContext.lcInOrgX = lc.lcInOrgX;
    copy.logContext.lcInOrgY = lc.lcInOrgY;
    copy.logContext.lcInExtX = lc.lcInExtX;
    copy.logContext.lcInExtY = lc.lcInExtY;
    copy.logContext.lcOutOrgX = lc.lcOutOrgX;
    copy.logContext.lcOutOrgY = lc.lcOutOrgY;
    copy.logContext.lcOutExtX = lc.lcOutExtX;
    copy.logContext.lcOutExtY = lc.lcOutExtY;
    return copy;
}

} // namespace

PacketSlot buildPacket(const ContextRecord& context, const PenReport& report, uint32_t cursorNumber) {
    PacketSlot packet{};
    packet.pkContext = context.handle;
    packet.pkStatus = 0;
    packet.pkTime = GetTickCount();
    packet.pkCursor = context.realCursor != 0 ? cursorNumber : 1;
    packet.pkX = static_cast<int32_t>(report.x);
    packet.pkY = static_cast<int32_t>(report.y);
    packet.pkNormalPressure = packet.pkTangentPressure = report.pressure;
    packet.pkButtons = report.buttons;
    packet.pkChanged = changedOnEveryPacket;
    mapPosition(context, packet);

    const double tx = report.tiltX, ty = report.tiltY;
    // Whole degrees first, then tenths.
    packet.orAltitude = static_cast<int32_t>(std::trunc(90.0 - std::sqrt(tx * tx + ty * ty))) * 10;
    packet.orAzimuth = static_cast<int32_t>(std::trunc(std::atan2(-tx, -ty) * 1800.0 / 3.14159 + 1800.0));
    return packet;
}

uint32_t putPacket(LoopArray& ring, ContextRecord& context, const PenReport& report, uint32_t cursorNumber) {
    PerformanceScope scope("putPacket()");
    if (!ring.mapped()) return 0;
    const ContextRecord copy = copyForPacket(context);
    // A packet is never made for a record that holds no context.
    if (copy.handle == 0) return 0;
    return ring.store(buildPacket(copy, report, cursorNumber));
}
