// Where the sections and keys of a settings file stand, line by line, split
// as the system's profile reader splits them. It only finds lines; what a key
// reads as is always asked of the library's own reader.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace WT {

struct ScannedKey {
    size_t line = 0;
    std::wstring name;   // trimmed
    std::wstring value;  // trimmed; cut at the line's first zero
    bool hasEquals = false;
};

struct ScannedSection {
    size_t line = 0;  // 0: the keys in front of the first section
    std::wstring name;
    std::vector<ScannedKey> keys;
};

struct ScannedFile {
    // The first entry holds the key lines in front of any section.
    std::vector<ScannedSection> sections;
    std::vector<ScannedKey> brokenHeaders;  // "[" lines without a closing "]", as names
    size_t lines = 0;
    bool utf8Mark = false;
    bool utf16 = false;
};

// Longer lines are kept only this far (a value is read up to 1023 characters).
constexpr size_t scanLineLimit = 4096;

// False, with the system's reason, when the file cannot be read.
bool scanSettingsFile(const std::wstring& path, ScannedFile& file, std::string& error);

} // namespace WT
