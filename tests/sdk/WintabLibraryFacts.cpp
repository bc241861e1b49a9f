// The library's side of the wintab.h check: its own Wintab definitions,
// expanded over the shared names.
#include "frame/Wintab.h"
#include "sdk/WintabSharedNames.h"

#include <cstddef>

namespace {

#define WT_VALUE(name) static_cast<int64_t>(name),
#define WT_FIELD_A(field) static_cast<int64_t>(offsetof(LOGCONTEXTA, field)), static_cast<int64_t>(sizeof(LOGCONTEXTA::field)),
#define WT_FIELD_W(field) static_cast<int64_t>(offsetof(LOGCONTEXTW, field)), static_cast<int64_t>(sizeof(LOGCONTEXTW::field)),
#define WT_FIELD_AXIS(field) static_cast<int64_t>(offsetof(AXIS, field)), static_cast<int64_t>(sizeof(AXIS::field)),
const int64_t facts[] = {WT_SHARED_CONSTANTS(WT_VALUE) WT_LOGCONTEXT_FIELD_NAMES(WT_FIELD_A)
                             WT_LOGCONTEXT_FIELD_NAMES(WT_FIELD_W) WT_AXIS_FIELD_NAMES(WT_FIELD_AXIS)
                                 sizeof(LOGCONTEXTA), sizeof(LOGCONTEXTW), sizeof(AXIS),
                         WT_PACKET_OFFSET, WT_CTXOPEN_OFFSET, WT_CTXCLOSE_OFFSET, WT_CTXUPDATE_OFFSET,
                         WT_CTXOVERLAP_OFFSET, WT_PROXIMITY_OFFSET, WT_INFOCHANGE_OFFSET, WT_CSRCHANGE_OFFSET};

} // namespace

WT::WintabFacts WT::libraryWintabFacts() { return {facts, sizeof facts / sizeof facts[0]}; }
