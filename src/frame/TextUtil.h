// Small text utilities shared by the settings, the rules and the logs.
#pragma once

#include <string>
#include <vector>

// Without leading and trailing blanks, tabs and line ends.
std::wstring trim(const std::wstring& text);
// Pieces between separators; a trailing separator adds no empty piece.
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator);
// Conversions through the system's ANSI code page.
std::string toNarrow(const std::wstring& text);
std::wstring toWide(const std::string& text);
// From another code page, such as UTF-8.
std::wstring toWide(const std::string& text, unsigned codePage);
// Every occurrence replaced, scanning on behind each inserted text.
std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);
// "YYYY-MM-DD hh:mm:ss" of the local time.
std::wstring localTimeText();
