// The version in a binary's version resource.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace WT {

// "1.2.3" from the resource's fixed file version (a fourth part only when it
// is not 0); empty when the file has no version resource.
inline std::wstring fileVersion(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return L"";
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return L"";
    void* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO)) return L"";
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    std::wstring text = std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." +
                        std::to_wstring(LOWORD(info->dwFileVersionMS)) + L"." +
                        std::to_wstring(HIWORD(info->dwFileVersionLS));
    if (LOWORD(info->dwFileVersionLS)) text += L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
    return text;
}

// "loaded PATH, version V" (or "without a version resource"), the line a tool
// starts with once it has its library.
inline void printLoaded(const std::wstring& path) {
    std::wstring version = fileVersion(path);
    if (version.empty())
        std::printf("loaded %ls, without a version resource\n", path.c_str());
    else
        std::printf("loaded %ls, version %ls\n", path.c_str(), version.c_str());
}

} // namespace WT
