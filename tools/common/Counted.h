// A count with its noun in the right number: "1 number", "2 numbers".
#pragma once

#include <cstddef>
#include <string>

namespace WT {

inline std::string counted(size_t n, const std::string& singular, const std::string& plural = "") {
    return std::to_string(n) + " " + (n == 1 ? singular : plural.empty() ? singular + "s" : plural);
}

} // namespace WT
