// The Wintab names that both the library's own definitions (frame/Wintab.h)
// and the SDK's wintab.h define, for the check that they agree: constants,
// and the fields of the context record. X-macro lists; each user expands
// them with the header of its side alone, as the two cannot meet in one file.
#pragma once

#define WT_SHARED_CONSTANTS(X) \
    X(WTI_INTERFACE) X(WTI_STATUS) X(WTI_DEFCONTEXT) X(WTI_DEFSYSCTX) X(WTI_DEVICES) X(WTI_CURSORS) \
    X(WTI_EXTENSIONS) X(WTI_DDCTXS) X(WTI_DSCTXS) \
    X(IFC_WINTABID) X(IFC_SPECVERSION) X(IFC_IMPLVERSION) X(IFC_NDEVICES) X(IFC_NCURSORS) X(IFC_NCONTEXTS) \
    X(DVC_NAME) X(DVC_HARDWARE) X(DVC_NCSRTYPES) X(DVC_FIRSTCSR) X(DVC_PKTRATE) X(DVC_PKTDATA) X(DVC_PKTMODE) \
    X(DVC_CSRDATA) X(DVC_XMARGIN) X(DVC_YMARGIN) X(DVC_ZMARGIN) X(DVC_X) X(DVC_Y) X(DVC_Z) X(DVC_NPRESSURE) \
    X(DVC_TPRESSURE) X(DVC_ORIENTATION) X(DVC_ROTATION) X(DVC_PNPID) \
    X(CSR_NAME) X(CSR_ACTIVE) X(CSR_PKTDATA) X(CSR_BUTTONS) X(CSR_BUTTONBITS) X(CSR_BTNNAMES) X(CSR_BUTTONMAP) \
    X(CSR_SYSBTNMAP) X(CSR_NPBUTTON) X(CSR_NPBTNMARKS) X(CSR_NPRESPONSE) X(CSR_TPBUTTON) X(CSR_TPBTNMARKS) \
    X(CSR_TPRESPONSE) X(CSR_PHYSID) X(CSR_MODE) X(CSR_MINPKTDATA) X(CSR_MINBUTTONS) X(CSR_CAPABILITIES) X(CSR_TYPE) \
    X(PK_CONTEXT) X(PK_STATUS) X(PK_TIME) X(PK_CHANGED) X(PK_SERIAL_NUMBER) X(PK_CURSOR) X(PK_BUTTONS) X(PK_X) \
    X(PK_Y) X(PK_Z) X(PK_NORMAL_PRESSURE) X(PK_TANGENT_PRESSURE) X(PK_ORIENTATION) X(PK_ROTATION) \
    X(CXO_SYSTEM) X(CXO_PEN) X(CXO_MESSAGES) X(CXO_CSRMESSAGES) X(CXO_MARGIN) X(CXO_MGNINSIDE) \
    X(CXS_DISABLED) X(CXS_OBSCURED) X(CXS_ONTOP) \
    X(CXL_INSIZE) X(CXL_INASPECT) X(CXL_SENSITIVITY) X(CXL_MARGIN) X(CXL_SYSOUT) \
    X(WT_DEFBASE) X(TU_NONE) X(TU_INCHES) X(TU_CENTIMETERS) X(TU_CIRCLE) \
    X(HWC_INTEGRATED) X(HWC_TOUCH) X(HWC_HARDPROX) X(HWC_PHYSID_CURSORS) \
    X(CRC_MULTIMODE) X(CRC_AGGREGATE) X(CRC_INVERT) X(LC_NAMELEN)

#define WT_LOGCONTEXT_FIELD_NAMES(X) \
    X(lcName) X(lcOptions) X(lcStatus) X(lcLocks) X(lcMsgBase) X(lcDevice) X(lcPktRate) X(lcPktData) X(lcPktMode) \
    X(lcMoveMask) X(lcBtnDnMask) X(lcBtnUpMask) X(lcInOrgX) X(lcInOrgY) X(lcInOrgZ) X(lcInExtX) X(lcInExtY) \
    X(lcInExtZ) X(lcOutOrgX) X(lcOutOrgY) X(lcOutOrgZ) X(lcOutExtX) X(lcOutExtY) X(lcOutExtZ) X(lcSensX) X(lcSensY) \
    X(lcSensZ) X(lcSysMode) X(lcSysOrgX) X(lcSysOrgY) X(lcSysExtX) X(lcSysExtY) X(lcSysSensX) X(lcSysSensY)

#define WT_AXIS_FIELD_NAMES(X) X(axMin) X(axMax) X(axUnits) X(axResolution)

#include <cstdint>

namespace WT {

// One side's values, in the lists' order: the constants, then the offset
// and size of each field of LOGCONTEXTA, of LOGCONTEXTW and of AXIS, then
// the record sizes and the message offsets WT_PACKET..WT_CSRCHANGE.
struct WintabFacts {
    const int64_t* values;
    uint32_t count;
};
WintabFacts libraryWintabFacts();

} // namespace WT

// One side's facts in one order, over the headers of that side: the
// constants' values, each context and axis field's offset and size, the
// records' sizes; each side ends them with its own message offsets.
#define WT_FACT_VALUE(name) static_cast<int64_t>(name),
#define WT_FACT_FIELD_A(field) \
    static_cast<int64_t>(offsetof(LOGCONTEXTA, field)), static_cast<int64_t>(sizeof(LOGCONTEXTA::field)),
#define WT_FACT_FIELD_W(field) \
    static_cast<int64_t>(offsetof(LOGCONTEXTW, field)), static_cast<int64_t>(sizeof(LOGCONTEXTW::field)),
#define WT_FACT_FIELD_AXIS(field) static_cast<int64_t>(offsetof(AXIS, field)), static_cast<int64_t>(sizeof(AXIS::field)),
#define WT_SHARED_FACTS                                                                                      \
    WT_SHARED_CONSTANTS(WT_FACT_VALUE) WT_LOGCONTEXT_FIELD_NAMES(WT_FACT_FIELD_A)                            \
        WT_LOGCONTEXT_FIELD_NAMES(WT_FACT_FIELD_W) WT_AXIS_FIELD_NAMES(WT_FACT_FIELD_AXIS) sizeof(LOGCONTEXTA), \
        sizeof(LOGCONTEXTW), sizeof(AXIS),
