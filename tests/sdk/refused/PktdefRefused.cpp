// pktdef.h with the PACKETDATA the test gives on the command line: one that
// selects no field, or one with a bit that is no field, must not compile.
#include "wintab.h"
#include "pktdef.h"

PACKET packet;
