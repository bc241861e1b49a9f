#include "delivery/PacketConversion.h"

#include "diag/LogCalls.h"
#include "frame/Wintab.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

uint32_t packetSizeOf(uint32_t pktData) {
    uint32_t size = 0;
    for (uint32_t bit = PK_CONTEXT; bit <= PK_TANGENT_PRESSURE; bit <<= 1)
        if (pktData & bit) size += 4;
    if (pktData & PK_ORIENTATION) size += 12;
    if (pktData & PK_ROTATION) size += 12;
    return size;
}

uint32_t nativePacketSizeOf(uint32_t pktData) {
    constexpr uint32_t handleSize = sizeof(HCTX);
    if (!(pktData & PK_CONTEXT)) return packetSizeOf(pktData);
    const uint32_t fields = packetSizeOf(pktData) - 4 + handleSize;
    return (fields + handleSize - 1) / handleSize * handleSize;
}

namespace {

// 32-bit wrap-around arithmetic, without signed overflow.
int32_t wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

} // namespace

int32_t mapAxis(int32_t value, int32_t inOrg, int32_t inExt, int32_t outOrg, int32_t outExt) {
    if (inExt == 0) return value;
    const double in = std::fabs(static_cast<double>(inExt));
    const double out = std::fabs(static_cast<double>(outExt));
    // A position outside the input area lands on the nearest edge of the output.
    double d = static_cast<double>(static_cast<int64_t>(value) - inOrg);
    if (d < 0.0) d = 0.0;
    if (d > in) d = in;
    const bool sameSign = (inExt > 0 && outExt > 0) || (inExt < 0 && outExt < 0);
    const double r = sameSign ? d * out / in : (in - d) * out / in;
    return wrapped(static_cast<int64_t>(r) + outOrg);
}

void mapPosition(const ContextRecord& context, PacketSlot& slot) {
    const LOGCONTEXTW& lc = context.logContext;
    const int32_t inExtX = lc.lcInExtX, inExtY = lc.lcInExtY;
    if (inExtX == 0 || inExtY == 0) return;
    const int32_t outExtY = lc.lcOutExtY, outOrgX = lc.lcOutOrgX;
    slot.pkY = mapAxis(slot.pkY, lc.lcInOrgY, inExtY, lc.lcOutOrgY, outExtY);
    slot.pkX = mapAxis(slot.pkX, lc.lcInOrgX, inExtX, outOrgX, lc.lcOutExtX);
    if (outExtY > 0)
        slot.pkY = wrapped(static_cast<int64_t>(outExtY) - slot.pkY);
    else if (outExtY < 0)
        slot.pkY = wrapped(std::llabs(static_cast<int64_t>(slot.pkY) + outExtY));
    if (context.saiVersion11 != 0 && slot.pkX < 0 && outOrgX < 0) slot.pkX = wrapped(static_cast<int64_t>(slot.pkX) - outOrgX);
}

void PacketLayout::copy(unsigned char* destination, const PacketSlot& slot) const {
    const auto* source = reinterpret_cast<const unsigned char*>(&slot);
    if (wideHandle_) storeHandle(destination, source);
    for (uint32_t r = 0; r < runCount_; ++r) {
        const Run run = runs_[r];
        // Word by word: a call to memcpy per run costs more than the copy.
        for (uint32_t at = 0; at < run.length; at += 4) std::memcpy(destination + run.to + at, source + run.from + at, 4);
    }
    if (padding_) std::memset(destination + size_ - padding_, 0, padding_);
}

unsigned char* copyWTPACKET(const PacketLayout& layout, unsigned char* destination, const PacketSlot& slot) {
    logDebug("copyWTPACKET(ctx=%u, serial=%u, status=%u, changed=%u, cursor=%u, x=%u, y=%u, np=%u, tp=%u, ori=(%d, %d, %d))",
             slot.pkContext, slot.pkSerialNumber, slot.pkStatus, slot.pkChanged, slot.pkCursor,
             static_cast<uint32_t>(slot.pkX), static_cast<uint32_t>(slot.pkY), slot.pkNormalPressure,
             slot.pkTangentPressure, slot.orAltitude, slot.orAzimuth, slot.orTwist);
    // A null destination still advances, so the caller learns the packet size.
    if (!destination) return reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(layout.size()));
    layout.copy(destination, slot);
    return destination + layout.size();
}

unsigned char* copyWTPACKET(uint32_t pktData, unsigned char* destination, const PacketSlot& slot) {
    return copyWTPACKET(PacketLayout(pktData), destination, slot);
}
