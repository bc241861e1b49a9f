#include "frame/SettingsFile.h"

#include "frame/ReadFloat.h"
#include "frame/TextUtil.h"

#include <windows.h>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <string>

std::wstring SettingsFile::getString(const std::wstring& section, const std::wstring& key) const {
    wchar_t buffer[1024] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), nullptr, buffer, 1024, path_.c_str());
    buffer[1023] = L'\0';
    return trim(buffer);
}

int32_t SettingsFile::getInt(const std::wstring& section, const std::wstring& key) const {
    return intReading(section, key).value;
}

float SettingsFile::getFloat(const std::wstring& section, const std::wstring& key, float fallback) const {
    return floatReading(section, key, fallback).value;
}

bool SettingsFile::getBool(const std::wstring& section, const std::wstring& key) const {
    return boolReading(section, key).value;
}

Reading<int32_t> SettingsFile::intReading(const std::wstring& section, const std::wstring& key) const {
    std::wstring v = getString(section, key);
    if (v.empty()) return {0, ReadState::Empty};
    wchar_t* end = nullptr;
    errno = 0;
    long long n = std::wcstoll(v.c_str(), &end, 10);
    if (end == v.c_str()) return {0, ReadState::NotANumber};
    // Beyond 32 bits reads as no number at all.
    if (errno == ERANGE || n > INT32_MAX || n < INT32_MIN) return {0, ReadState::OutOfRange};
    return {static_cast<int32_t>(n), *end ? ReadState::TextAfter : ReadState::Read};
}

Reading<float> SettingsFile::floatReading(const std::wstring& section, const std::wstring& key,
                                          float fallback) const {
    return floatReadingOf(getString(section, key), fallback);
}

Reading<bool> SettingsFile::boolReading(const std::wstring& section, const std::wstring& key) const {
    std::wstring v = getString(section, key);
    if (v.empty()) return {false, ReadState::Empty};
    for (const wchar_t* yes : {L"yes", L"true", L"1", L"on"})
        if (lstrcmpiW(v.c_str(), yes) == 0) return {true, ReadState::Read};
    // Any other text is false too; these words are meant so.
    for (const wchar_t* no : {L"no", L"false", L"0", L"off"})
        if (lstrcmpiW(v.c_str(), no) == 0) return {false, ReadState::Read};
    return {false, ReadState::NotAWord};
}

std::vector<std::wstring> SettingsFile::getSectionNames() const {
    // Read into twice the room the list is cut to: in a buffer of just 2048
    // units, a last name that fills it exactly and one cut short at its end
    // come back alike.
    constexpr size_t listUnits = 2048, readUnits = 2 * listUnits;
    std::vector<wchar_t> buffer(readUnits, L'\0');
    GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(readUnits), path_.c_str());
    buffer[readUnits - 2] = buffer[readUnits - 1] = L'\0';
    std::vector<std::wstring> names;
    size_t used = 0;
    for (const wchar_t* p = buffer.data(); *p; p += std::wcslen(p) + 1) {
        // The whole names that fit 2048 units with the empty name after them.
        used += std::wcslen(p) + 1;
        if (used > listUnits - 1) break;
        names.emplace_back(p);
    }
    return names;
}
