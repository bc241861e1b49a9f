/*
 * Reads a float from the start of a wide text and reports how the reading went. floatReadingOf
 * does the work; readFloat drops the state.
 */
#include "frame/ReadFloat.h"

#include <cctype>
#include <charconv>

float readFloat(const std::wstring& text, float fallback) { return floatReadingOf(text, fallback).value; }

Reading<float> floatReadingOf(const std::wstring& text, float fallback) {
    // Not wcstod: its decimal point follows the locale that the host program
    // set, and it also takes hex, "inf" and "nan".
    size_t at = 0;
    while (at < text.size() && (text[at] == L' ' || (text[at] >= L'\t' && text[at] <= L'\r'))) ++at;
    if (at == text.size()) return {fallback, ReadState::Empty};
    const size_t start = at;
    std::string ascii;
    // Stops at the first non-ASCII character, which no number can contain.
    for (; at < text.size() && text[at] <= 0x7F; ++at) ascii += static_cast<char>(text[at]);
    const char* first = ascii.c_str();
    const char* last = first + ascii.size();
    bool negative = false;
    // from_chars accepts no plus sign, so either sign is removed here and a minus applied at the
    // end.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // Turns away "inf", "nan" and a second sign, as in "--5", before from_chars sees them.
    if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.'))
        return {fallback, ReadState::NotANumber};
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ptr == first) return {fallback, ReadState::NotANumber};
    if (result.ec != std::errc()) return {fallback, ReadState::OutOfRange};
    // Both ends must match: "1.5x" stops before the ASCII copy ends, while "1.5é" stops before the
    // text does.
    const bool whole = result.ptr == last && start + ascii.size() == text.size();
    return {negative ? -value : value, whole ? ReadState::Read : ReadState::TextAfter};
}
