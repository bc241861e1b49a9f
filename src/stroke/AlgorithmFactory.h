// The stroke algorithms by their settings names.
#pragma once

#include "stroke/StrokeAlgorithm.h"

#include <memory>
#include <string>

namespace WT {

// A new algorithm for the name (ignoring case), or none for an unknown name.
std::unique_ptr<StrokeAlgorithm> createAlgorithm(const std::wstring& name);

} // namespace WT
