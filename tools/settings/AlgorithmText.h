// How the tool names the stroke algorithms and the tablet models of the
// settings' "dev." sections.
#pragma once

#include <string>

namespace WT {

class StrokeAlgorithm;

// The factory's name for the algorithm: "curve_down".
std::string algorithmName(const StrokeAlgorithm& algorithm);
// What the algorithm was set up with: "factor=2".
std::string algorithmDetail(const StrokeAlgorithm& algorithm);
// "flattern_end, sharpen_end3, ... or curve_down".
std::string algorithmList();

// A model number as the stage looks it up: decimal, no sign, no leading
// zeros, within 32 bits. Sections under any other name match no tablet.
bool isModelNumber(const std::wstring& key);

} // namespace WT
