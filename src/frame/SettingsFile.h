// The settings file, in the Windows profile format. Every read goes to the
// file; nothing is cached.
#pragma once

#include "frame/Reading.h"

#include <cstdint>
#include <string>
#include <vector>

class SettingsFile {
public:
    explicit SettingsFile(std::wstring path) : path_(std::move(path)) {}

    const std::wstring& path() const { return path_; }

    // Trimmed value; empty when the file, section or key is missing.
    std::wstring getString(const std::wstring& section, const std::wstring& key) const;
    // The decimal number the value begins with, 0 when none (or out of range).
    int32_t getInt(const std::wstring& section, const std::wstring& key) const;
    // The number the value begins with, or the default.
    float getFloat(const std::wstring& section, const std::wstring& key, float fallback) const;
    // "yes", "true", "1" or "on", ignoring case.
    bool getBool(const std::wstring& section, const std::wstring& key) const;
    // The readers above, with why they gave their value.
    Reading<int32_t> intReading(const std::wstring& section, const std::wstring& key) const;
    Reading<float> floatReading(const std::wstring& section, const std::wstring& key, float fallback) const;
    Reading<bool> boolReading(const std::wstring& section, const std::wstring& key) const;
    // Section names in file order: the whole names that fit 2048 units.
    std::vector<std::wstring> getSectionNames() const;

private:
    std::wstring path_;
};
