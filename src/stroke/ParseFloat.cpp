/*
 * Gives the stroke code its float parser by handing the work to readFloat.
 */
#include "stroke/ParseFloat.h"

#include "frame/ReadFloat.h"

namespace WT {

float parseFloat(const std::wstring& text, float fallback) { return readFloat(text, fallback); }

} // namespace WT
