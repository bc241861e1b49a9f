// The library's side of the wintab.h check: its own Wintab definitions,
// expanded over the shared names.
#include "frame/Wintab.h"
#include "sdk/WintabSharedNames.h"

#include <cstddef>

namespace {

const int64_t facts[] = {WT_SHARED_FACTS
                         WT_PACKET_OFFSET, WT_CTXOPEN_OFFSET, WT_CTXCLOSE_OFFSET, WT_CTXUPDATE_OFFSET,
                         WT_CTXOVERLAP_OFFSET, WT_PROXIMITY_OFFSET, WT_INFOCHANGE_OFFSET, WT_CSRCHANGE_OFFSET};

} // namespace

WT::WintabFacts WT::libraryWintabFacts() { return {facts, sizeof facts / sizeof facts[0]}; }
