// Adjustments for particular painting programs, decided when a context opens.
#pragma once

#include <windows.h>
#include <string>

// Programs that mishandle a cursor number other than 1 are recognised by
// their window title (only its first 127 units count).
bool titleWantsRealCursor(const std::wstring& title);
// 1 unless the window's title names one of those programs.
uint32_t realCursorRule(HWND window);

// The "sysinfo.txt" beside an executable whose path contains "sai.exe";
// empty for any other executable.
std::wstring saiSysinfoPath(const std::wstring& executablePath);
// True when one line of the text holds both "Sai Version" and "1.1".
bool sysinfoNamesVersion11(const std::wstring& text);
// 1 when this process is SAI 1.1 (read from its "sysinfo.txt"), else 0.
uint32_t saiVersion11Rule();
