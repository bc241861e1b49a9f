// A float read from the start of a text, as the settings write them.
#pragma once

#include <string>

namespace WT {

// The number the text begins with (blanks skipped, anything after it
// ignored), whatever the locale; the fallback when there is none, or when it
// is not a finite float.
float parseFloat(const std::wstring& text, float fallback);

} // namespace WT
