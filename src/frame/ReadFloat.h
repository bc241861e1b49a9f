// A float read from the start of a text, the same in every locale.
#pragma once

#include "frame/Reading.h"

#include <string>

// The number the text begins with, after leading blanks, in decimal or
// exponent notation with a point (never the host's decimal comma); anything
// after it is ignored. The fallback when there is none, or when it is not a
// finite float (beyond the range, or so small that it reads as 0).
float readFloat(const std::wstring& text, float fallback);
// The same, with why it is what it is.
Reading<float> floatReadingOf(const std::wstring& text, float fallback);
