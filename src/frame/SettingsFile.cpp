#include "frame/SettingsFile.h"

#include "frame/TextUtil.h"

#include <windows.h>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>

std::wstring SettingsFile::getString(const std::wstring& section, const std::wstring& key) const {
    wchar_t buffer[1024] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), nullptr, buffer, 1024, path_.c_str());
    buffer[1023] = L'\0';
    return trim(buffer);
}

int32_t SettingsFile::getInt(const std::wstring& section, const std::wstring& key) const {
    std::wstring v = getString(section, key);
    if (v.empty()) return 0;
    wchar_t* end = nullptr;
    errno = 0;
    long long n = std::wcstoll(v.c_str(), &end, 10);
    if (end == v.c_str()) return 0;
    // Beyond 32 bits reads as no number at all.
    if (errno == ERANGE || n > INT32_MAX || n < INT32_MIN) return 0;
    return static_cast<int32_t>(n);
}

float SettingsFile::getFloat(const std::wstring& section, const std::wstring& key, float fallback) const {
    std::wstring v = getString(section, key);
    if (v.empty()) return fallback;
    wchar_t* end = nullptr;
    double d = std::wcstod(v.c_str(), &end);
    if (end == v.c_str()) return fallback;
    // Beyond the float range (or not a number) reads as no number at all.
    if (!std::isfinite(d) || std::fabs(d) > 3.402823466e38) return fallback;
    return static_cast<float>(d);
}

bool SettingsFile::getBool(const std::wstring& section, const std::wstring& key) const {
    std::wstring v = getString(section, key);
    if (v.empty()) return false;
    for (const wchar_t* yes : {L"yes", L"true", L"1", L"on"})
        if (lstrcmpiW(v.c_str(), yes) == 0) return true;
    return false;
}

std::vector<std::wstring> SettingsFile::getSectionNames() const {
    std::vector<wchar_t> buffer(2048, L'\0');
    GetPrivateProfileSectionNamesW(buffer.data(), 2048, path_.c_str());
    buffer[2046] = buffer[2047] = L'\0';
    std::vector<std::wstring> names;
    for (const wchar_t* p = buffer.data(); *p; p += std::wcslen(p) + 1) names.emplace_back(p);
    return names;
}
