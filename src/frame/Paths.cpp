/*
 * Builds paths in the driver folder and takes the running executable's name apart.
 */
#include "frame/Paths.h"

#include <windows.h>

namespace {

std::wstring executablePath() {
    wchar_t path[MAX_PATH] = {};
    // On failure the zeroed buffer yields an empty string; a path too long for it arrives cut
    // short.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    path[MAX_PATH - 1] = L'\0';
    return path;
}

} // namespace

std::wstring settingsFolderPath(const std::wstring& fileName) {
    std::wstring path = L"C:\\Vorna Tablet\\" + fileName;
    // Leaves at most 259 characters, so the path and its terminating null fit MAX_PATH.
    if (path.size() >= MAX_PATH) path.resize(MAX_PATH - 1);
    return path;
}

std::wstring settingsFilePath() { return settingsFolderPath(L"wintab32.ini"); }

std::wstring processFileName() {
    std::wstring path = executablePath();
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring processBaseName() {
    std::wstring path = executablePath();
    // Only the last dot counts: "C:\a\pen.test.exe" gives "pen.test".
    size_t dot = path.find_last_of(L'.');
    if (dot != std::wstring::npos) path.resize(dot);
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void discardOversizedFile(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A missing file ends here, with nothing to delete.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return;
    ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size > 10485760ULL) DeleteFileW(path.c_str());
}
