// The stroke algorithms by their settings names.
#pragma once

#include "stroke/StrokeAlgorithm.h"

#include <memory>
#include <string>
#include <vector>

namespace WT {

// A new algorithm for the name (ignoring case), or none for an unknown name.
std::unique_ptr<StrokeAlgorithm> createAlgorithm(const std::wstring& name);
// The names createAlgorithm knows, in the order it tries them.
std::vector<std::wstring> algorithmNames();

} // namespace WT
