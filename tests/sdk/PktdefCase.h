// One generated case: the PACKET that pktdef.h declares for PACKETDATA
// WT_CASE (with a PACKETMODE that varies along), in namespace WT_CASE_NAME,
// its size checked against the library's and its layout kept in `entry`.
// Included again for every case; the chunk defines both macros.
namespace WT_CASE_NAME {
#define PACKETDATA WT_CASE
// The factor is odd, so no two cases share a mode, and the mask keeps the mode within the fourteen
// field bits. Case 0x0400 gives 0x1400, which has the normal pressure bit and makes that field
// relative; case 0x0500 gives 0x1900, which leaves it absolute.
#define PACKETMODE ((WT_CASE * 5) & 0x3FFF)
#include "pktdef.h"

// Padding counts: context and x alone (0x0081) take 16 bytes with an 8-byte handle, not 12, and 8
// bytes with a 4-byte one.
static_assert(sizeof(PACKET) == nativePacketSizeOf(WT_CASE), "the size the library writes");
// A relative pressure is a signed change.
#if WT_CASE & PK_NORMAL_PRESSURE
static_assert(std::is_signed<decltype(PACKET::pkNormalPressure)>::value == bool(PACKETMODE & PK_NORMAL_PRESSURE), "");
#endif
#if WT_CASE & PK_TANGENT_PRESSURE
// bool() turns the masked bit, 0x0800 when set, into true; compared as a plain number it would
// never equal the trait's 1.
static_assert(std::is_signed<decltype(PACKET::pkTangentPressure)>::value == bool(PACKETMODE & PK_TANGENT_PRESSURE), "");
#endif

#if WT_CASE & PK_CONTEXT
// offsetof compiles only for a declared member, hence the #if around each field. The macro expands
// inside `entry`, where PACKET is this namespace's record.
#define WT_OFFSET_pkContext static_cast<int32_t>(offsetof(PACKET, pkContext))
#else
// Zero can't mean absent, since it is the offset of whichever field comes first.
#define WT_OFFSET_pkContext -1
#endif
#if WT_CASE & PK_STATUS
#define WT_OFFSET_pkStatus static_cast<int32_t>(offsetof(PACKET, pkStatus))
#else
#define WT_OFFSET_pkStatus -1
#endif
#if WT_CASE & PK_TIME
#define WT_OFFSET_pkTime static_cast<int32_t>(offsetof(PACKET, pkTime))
#else
#define WT_OFFSET_pkTime -1
#endif
#if WT_CASE & PK_CHANGED
#define WT_OFFSET_pkChanged static_cast<int32_t>(offsetof(PACKET, pkChanged))
#else
#define WT_OFFSET_pkChanged -1
#endif
#if WT_CASE & PK_SERIAL_NUMBER
#define WT_OFFSET_pkSerialNumber static_cast<int32_t>(offsetof(PACKET, pkSerialNumber))
#else
#define WT_OFFSET_pkSerialNumber -1
#endif
#if WT_CASE & PK_CURSOR
#define WT_OFFSET_pkCursor static_cast<int32_t>(offsetof(PACKET, pkCursor))
#else
#define WT_OFFSET_pkCursor -1
#endif
#if WT_CASE & PK_BUTTONS
#define WT_OFFSET_pkButtons static_cast<int32_t>(offsetof(PACKET, pkButtons))
#else
#define WT_OFFSET_pkButtons -1
#endif
#if WT_CASE & PK_X
#define WT_OFFSET_pkX static_cast<int32_t>(offsetof(PACKET, pkX))
#else
#define WT_OFFSET_pkX -1
#endif
#if WT_CASE & PK_Y
#define WT_OFFSET_pkY static_cast<int32_t>(offsetof(PACKET, pkY))
#else
#define WT_OFFSET_pkY -1
#endif
#if WT_CASE & PK_Z
#define WT_OFFSET_pkZ static_cast<int32_t>(offsetof(PACKET, pkZ))
#else
#define WT_OFFSET_pkZ -1
#endif
#if WT_CASE & PK_NORMAL_PRESSURE
#define WT_OFFSET_pkNormalPressure static_cast<int32_t>(offsetof(PACKET, pkNormalPressure))
#else
#define WT_OFFSET_pkNormalPressure -1
#endif
#if WT_CASE & PK_TANGENT_PRESSURE
#define WT_OFFSET_pkTangentPressure static_cast<int32_t>(offsetof(PACKET, pkTangentPressure))
#else
#define WT_OFFSET_pkTangentPressure -1
#endif
#if WT_CASE & PK_ORIENTATION
#define WT_OFFSET_pkOrientation static_cast<int32_t>(offsetof(PACKET, pkOrientation))
#else
#define WT_OFFSET_pkOrientation -1
#endif
#if WT_CASE & PK_ROTATION
// With all fields present this is 64 with an 8-byte handle and 60 with a 4-byte one.
#define WT_OFFSET_pkRotation static_cast<int32_t>(offsetof(PACKET, pkRotation))
#else
#define WT_OFFSET_pkRotation -1
#endif

#undef PACKETDATA
#undef PACKETMODE

// The offsets are matched by position: layoutFault compares offset[n] with bit n of the first
// member, so a swapped pair would still compile but be reported as a fault.
constexpr WT::PktdefCase entry{WT_CASE, sizeof(PACKET),
    {WT_OFFSET_pkContext, WT_OFFSET_pkStatus, WT_OFFSET_pkTime, WT_OFFSET_pkChanged, WT_OFFSET_pkSerialNumber,
     WT_OFFSET_pkCursor, WT_OFFSET_pkButtons, WT_OFFSET_pkX, WT_OFFSET_pkY, WT_OFFSET_pkZ, WT_OFFSET_pkNormalPressure,
     WT_OFFSET_pkTangentPressure, WT_OFFSET_pkOrientation, WT_OFFSET_pkRotation}};

#undef WT_OFFSET_pkContext
#undef WT_OFFSET_pkStatus
#undef WT_OFFSET_pkTime
#undef WT_OFFSET_pkChanged
#undef WT_OFFSET_pkSerialNumber
#undef WT_OFFSET_pkCursor
#undef WT_OFFSET_pkButtons
#undef WT_OFFSET_pkX
#undef WT_OFFSET_pkY
#undef WT_OFFSET_pkZ
#undef WT_OFFSET_pkNormalPressure
#undef WT_OFFSET_pkTangentPressure
#undef WT_OFFSET_pkOrientation
#undef WT_OFFSET_pkRotation
} // namespace WT_CASE_NAME
