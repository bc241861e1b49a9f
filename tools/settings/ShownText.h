// Text from a settings file, made safe to print: printable ASCII as it is,
// everything else escaped, and cut when long.
#pragma once

#include <cstdio>
#include <string>

namespace WT {

inline std::string shownText(const std::wstring& text, size_t limit = 60) {
    std::string out;
    size_t count = 0;
    for (wchar_t c : text) {
        if (count++ == limit) {
            out += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, c < 0x100 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
        out += escaped;
    }
    return out;
}

// The shortest usual form of a factor: 0.5, 10, 0.1.
inline std::string shownNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace WT
