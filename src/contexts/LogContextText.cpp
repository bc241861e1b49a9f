/*
 * Writes one context structure to the debug log in four parts: identity and flags, packet
 * settings, input and output ranges, then system mapping and sensitivity.
 */
#include "contexts/LogContextText.h"

#include "diag/LogCalls.h"
#include "frame/TextUtil.h"

#include <string>

void outLOGCONTEXT(const wchar_t* prefix, const LOGCONTEXTW* c) {
    // Leaves before any text is converted, so a call costs almost nothing while logging is off.
    if (!logOn || !c) return;
    // A name that fills all LC_NAMELEN characters has no terminator, so the count stops at the
    // array's end and the string is built from that length.
    size_t length = 0;
    while (length < LC_NAMELEN && c->lcName[length] != 0) ++length;
    std::string prefixText = toNarrow(prefix ? prefix : L"");
    std::string name = toNarrow(std::wstring(c->lcName, length));
    logDebug("outLOGCONTEXT(%s, name=%s, opt=%x, status=%x, locks=%x, msgBase=%x, device=%x)", prefixText.c_str(),
             name.c_str(), c->lcOptions, c->lcStatus, c->lcLocks, c->lcMsgBase, c->lcDevice);
    logDebug("  pktRate=%d, pktData=%d, pktMode=%d, moveMask=%x, btnDnMask=%x, btnUpMask=%x", c->lcPktRate,
             c->lcPktData, c->lcPktMode, c->lcMoveMask, c->lcBtnDnMask, c->lcBtnUpMask);
    logDebug("  inOrg=(%d, %d, %d), inExt=(%d, %d, %d), outOrg=(%d, %d, %d), outExt=(%d, %d, %d)", c->lcInOrgX,
             c->lcInOrgY, c->lcInOrgZ, c->lcInExtX, c->lcInExtY, c->lcInExtZ, c->lcOutOrgX, c->lcOutOrgY,
             c->lcOutOrgZ, c->lcOutExtX, c->lcOutExtY, c->lcOutExtZ);
    // The sensitivities are 16.16 fixed-point numbers printed raw: 1.0 shows as 65536.
    logDebug("  sysOrg=(%d, %d), sysExt=(%d, %d), sens=(%d, %d, %d), sysMode=%d, sysSensX=(%d, %d)", c->lcSysOrgX,
             c->lcSysOrgY, c->lcSysExtX, c->lcSysExtY, static_cast<int>(c->lcSensX), static_cast<int>(c->lcSensY),
             static_cast<int>(c->lcSensZ), c->lcSysMode, static_cast<int>(c->lcSysSensX),
             static_cast<int>(c->lcSysSensY));
}
