/*
 * String helpers: trimming, splitting, replacing, converting between wide and narrow text, and
 * formatting the local time. The conversions call the system twice, first for the length and then
 * for the characters, and give an empty string when the first call fails.
 */
#include "frame/TextUtil.h"

#include <windows.h>

std::wstring trim(const std::wstring& text) {
    const wchar_t* blanks = L" \t\n\v\f\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::wstring> split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    // Empty pieces inside the text are kept, but none follows a final separator: "a,,b" gives "a",
    // "", "b", and "a," gives just "a". An empty text gives no pieces.
    while (start < text.size()) {
        size_t at = text.find(separator, start);
        if (at == std::wstring::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

std::string toNarrow(const std::wstring& text) {
    if (text.empty()) return {};
    // The explicit length keeps the terminating null out of n, so the string gets no extra
    // character at its end.
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring toWide(const std::string& text) { return toWide(text, CP_ACP); }

std::wstring toWide(const std::string& text, unsigned codePage) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
    // find matches an empty pattern at every position, so the loop below would not end.
    if (pattern.empty()) return text;
    std::string out = text;
    size_t at = 0;
    while ((at = out.find(pattern, at)) != std::string::npos) {
        out.replace(at, pattern.size(), replacement);
        // Steps over the inserted text, so a replacement that contains the pattern is not replaced
        // again: "a" to "aa" turns "aba" into "aabaa".
        at += replacement.size();
    }
    return out;
}

std::wstring localTimeText() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t text[64];
    wsprintfW(text, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}
