/*
 * Forwards each point to the sink at once and returns 0 whatever the sink answers.
 */
#include "stroke/NullAlgorithm.h"

namespace WT {

uint32_t NullAlgorithm::process(IWTPutter& sink, const StrokePoint& point) {
    sink.produceData(point);
    return 0;
}

} // namespace WT
