// Paths of the driver folder and of the running executable.
#pragma once

#include <string>

// "C:\Vorna Tablet\" followed by the file name.
std::wstring settingsFolderPath(const std::wstring& fileName);
std::wstring settingsFilePath();

// The executable's file name with and without its extension.
std::wstring processFileName();
std::wstring processBaseName();

// Deletes the file when it is larger than 10 MiB; failures are ignored.
void discardOversizedFile(const std::wstring& path);
