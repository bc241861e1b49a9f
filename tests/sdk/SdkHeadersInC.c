/* The SDK's headers compiled as C, with their own size and offset checks,
 * and a PACKET that pktdef.h builds in this width. */
#include "wintab32_driver.h"
#include "wintab.h"

#define PACKETDATA (PK_CONTEXT | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION)
#define PACKETMODE PK_BUTTONS
#include "pktdef.h"

/* An 8-byte handle in 64-bit code pads the record to a multiple of 8. */
WINTAB32_STATIC_ASSERT(sizeof(PACKET) == (sizeof(void*) == 8 ? 40 : 32), "PACKET in C");
WINTAB32_STATIC_ASSERT(offsetof(PACKET, pkButtons) == sizeof(HCTX), "pkButtons follows the handle");
WINTAB32_STATIC_ASSERT(offsetof(PACKET, pkOrientation) == sizeof(HCTX) + 16, "pkOrientation");

/* Every export is declared, and a driver that loads the library at run time
 * has the pointer types. */
QX_WINTAB_PUT_PROC wtsdkPut = qx_wintab_Put;
QX_WINTAB_INIT_PROC wtsdkInit = qx_wintab_Init;
