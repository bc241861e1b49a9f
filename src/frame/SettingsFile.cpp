#include "frame/SettingsFile.h"

#include "frame/TextUtil.h"

#include <windows.h>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cwchar>
#include <string>

namespace {

Reading<float> floatFromText(const std::wstring& v, float fallback) {
    if (v.empty()) return {fallback, ReadState::Empty};
    // Parsed here rather than with wcstod, whose decimal point follows the
    // host application's locale and which also takes hex, "inf" and "nan".
    std::string text;
    for (wchar_t c : v) {
        if (c > 0x7F) break;
        text += static_cast<char>(c);
    }
    const char* first = text.c_str();
    const char* last = first + text.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.'))
        return {fallback, ReadState::NotANumber};
    float value = 0.0f;
    std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ptr == first) return {fallback, ReadState::NotANumber};
    if (result.ec != std::errc()) return {fallback, ReadState::OutOfRange};
    bool whole = result.ptr == last && text.size() == v.size();
    return {negative ? -value : value, whole ? ReadState::Read : ReadState::TextAfter};
}

} // namespace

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
    return floatFromText(getString(section, key), fallback);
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
    std::vector<wchar_t> buffer(2048, L'\0');
    DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), 2048, path_.c_str());
    buffer[2046] = buffer[2047] = L'\0';
    std::vector<std::wstring> names;
    for (const wchar_t* p = buffer.data(); *p; p += std::wcslen(p) + 1) names.emplace_back(p);
    // A list that did not fit ends in a name cut short, which names no
    // section of the file (or another one): it is left out.
    if (length == 2046 && !names.empty()) names.pop_back();
    return names;
}
