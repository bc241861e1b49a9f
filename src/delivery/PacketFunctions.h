// The Wintab functions that take packets out of the ring.
#pragma once

#include "frame/Wintab.h"

extern "C" {
int WINAPI WTPacketsGet(HCTX hCtx, int cMaxPkts, LPVOID lpPkts);
BOOL WINAPI WTPacket(HCTX hCtx, UINT wSerial, LPVOID lpPkt);
int WINAPI WTPacketsPeek(HCTX hCtx, int cMaxPkts, LPVOID lpPkts);
int WINAPI WTDataGet(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, LPINT lpNPkts);
int WINAPI WTDataPeek(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, LPINT lpNPkts);
BOOL WINAPI WTQueuePacketsEx(HCTX hCtx, UINT* lpOld, UINT* lpNew);
int WINAPI WTQueueSizeGet(HCTX hCtx);
BOOL WINAPI WTQueueSizeSet(HCTX hCtx, int nPkts);
}

// After this long without packets, WTPacketsGet tells the application that
// the default system context may have changed.
constexpr uint64_t idleInfoChangeMs = 300000;
