// An application's packet record when its context asks for every field
// (lcPktData 0x3FFF), declared as a Wintab application declares it and laid
// out by this compiler: the handle comes first and is as wide as a pointer.
#pragma once

#include "frame/Wintab.h"

#include <cstdint>

namespace WT {

struct FullPacket {
    HCTX pkContext;
    UINT pkStatus;
    DWORD pkTime;
    WTPKT pkChanged;
    UINT pkSerialNumber;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    LONG pkZ;
    UINT pkNormalPressure;
    UINT pkTangentPressure;
    int orAzimuth;
    int orAltitude;
    int orTwist;
    int roPitch;
    int roRoll;
    int roYaw;
};

static_assert(sizeof(FullPacket) == (sizeof(void*) == 8 ? 80 : 72), "");

// The context handle a packet carries, as the 32-bit number the table holds.
inline uint64_t handleValue(HCTX context) { return reinterpret_cast<uintptr_t>(context); }
inline uint64_t handleValue(uint32_t context) { return context; }

} // namespace WT
