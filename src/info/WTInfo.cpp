/*
 * Serves WTInfoA and WTInfoW from one body, WTInfoT, which prepares the tables and then asks
 * queryInfo. The tables hold wide text only, so an ANSI caller's text items and whole contexts are
 * converted on the way out, while numbers pass through unchanged. Both forms return the size in
 * bytes, and a null output asks for the size alone.
 */
#include "info/WTInfo.h"

#include "contexts/CtxManager.h"
#include "diag/ExportBoundary.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceScope.h"
#include "frame/Wintab.h"
#include "info/InfoTables.h"

#include <cstring>
#include <vector>

namespace {

// The same three categories that queryInfo sends to the default context; the two lists must stay
// in step.
bool isContextCategory(UINT category) {
    return category == WTI_DEFCONTEXT || category == WTI_DEFSYSCTX || category == WTI_DDCTXS;
}

// Must name each item that queryInfo answers with text: one left out would reach ANSI callers as
// UTF-16.
bool isTextItem(UINT category, UINT index) {
    if (category == WTI_INTERFACE) return index == IFC_WINTABID;
    if (isContextCategory(category)) return index == 1;
    if (category == WTI_DEVICES) return index == DVC_NAME || index == DVC_PNPID;
    if (category >= WTI_CURSORS && category < WTI_CURSORS + infoCursorCount)
        return index == CSR_NAME || index == CSR_BTNNAMES;
    return false;
}

UINT wholeContext(UINT category, LPVOID output, bool wide) {
    if (!output) return wide ? sizeof(LOGCONTEXTW) : sizeof(LOGCONTEXTA);
    // Goes through a local copy because queryInfo writes the wide form of 212 bytes, and an ANSI
    // caller's structure has only 172.
    LOGCONTEXTW context;
    queryInfo(category, 0, &context);
    if (wide) {
        std::memcpy(output, &context, sizeof context);
        return sizeof(LOGCONTEXTW);
    }
    auto* ansi = static_cast<LOGCONTEXTA*>(output);
    WideCharToMultiByte(CP_ACP, 0, context.lcName, LC_NAMELEN, ansi->lcName, LC_NAMELEN, nullptr, nullptr);
    ansi->lcName[LC_NAMELEN - 1] = '\0';
    // The fields are the same in both forms, so one copy of 132 bytes carries them all.
    std::memcpy(&ansi->lcOptions, &context.lcOptions, LC_FIELDS_SIZE);
    return sizeof(LOGCONTEXTA);
}

UINT ansiText(UINT category, UINT index, LPVOID output) {
    UINT size = queryInfo(category, index, nullptr);
    if (size < 2) return 0;
    // From bytes to UTF-16 units: "Puck" is 10 bytes, 5 units with its terminator.
    std::vector<wchar_t> text(size / 2);
    queryInfo(category, index, text.data());
    // The length is passed explicitly because button names carry no terminator: "tip" converts as
    // 3 units. A null output goes with a length of 0, which makes the call return the size needed.
    int converted = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(size / 2), static_cast<char*>(output),
                                        output ? static_cast<int>(2 * size) : 0, nullptr, nullptr);
    return converted > 0 ? static_cast<UINT>(converted) : 0;
}

// Reads three axes from the buffer, so call it only after the orientation was answered into it.
// Resolutions are logged as raw fixed point: 3600 shows as 235929600.
void logOrientation(LPVOID output) {
    const auto* axes = static_cast<const AXIS*>(output);
    logDebug("WTInfoT(ORIEN): 0=(%d, %d, %d, %d), 1=(%d, %d, %d, %d), 2=(%d, %d, %d, %d)", axes[0].axMin,
             axes[0].axMax, static_cast<int>(axes[0].axResolution), static_cast<int>(axes[0].axUnits), axes[1].axMin,
             axes[1].axMax, static_cast<int>(axes[1].axResolution), static_cast<int>(axes[1].axUnits), axes[2].axMin,
             axes[2].axMax, static_cast<int>(axes[2].axResolution), static_cast<int>(axes[2].axUnits));
}

} // namespace

UINT WTInfoT(UINT category, UINT index, LPVOID output, bool wide) {
    PerformanceScope scope("WTInfoT()");
    // Called at each query, not just the first, because the tablet's values are still taken anew
    // until a description is complete.
    initInfoTables(ctxManager.tabletInfo());
    UINT result;
    // Index 0 is a name and numbers together, so it needs its own conversion and is sorted out
    // before the plain text items.
    if (isContextCategory(category) && index == 0)
        result = wholeContext(category, output, wide);
    else if (!wide && isTextItem(category, index))
        result = ansiText(category, index, output);
    else
        result = queryInfo(category, index, output);
    if (category == WTI_DEVICES && index == DVC_ORIENTATION && output) logOrientation(output);
    return result;
}

static UINT infoA(UINT category, UINT index, LPVOID output) {
    return WTInfoT(category, index, output, false);
}

static UINT infoW(UINT category, UINT index, LPVOID output) {
    return WTInfoT(category, index, output, true);
}

// The exports, each its body behind the boundary.
extern "C" {

UINT WINAPI WTInfoA(UINT category, UINT index, LPVOID output) {
    return WT::exportBoundary("WTInfoA", 0, [&] { return infoA(category, index, output); });
}

UINT WINAPI WTInfoW(UINT category, UINT index, LPVOID output) {
    return WT::exportBoundary("WTInfoW", 0, [&] { return infoW(category, index, output); });
}

} // extern "C"
