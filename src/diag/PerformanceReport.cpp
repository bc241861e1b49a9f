#include "diag/PerformanceCounter.h"

void PerformanceCounter::dump(uint32_t) {}

std::string PerformanceCounter::reportText(uint32_t, const std::string&, const std::string&) { return {}; }
