// Looks at an installed library as a painting program meets it, and at the
// version resources of installed files. One "name=value" result per line.
//
//   wtinstallcheck load             loads "wintab32.dll" by name, from the
//                                   system's search path: where it came from,
//                                   its version, whether it is this driver's
//                                   library, and where WTInfoW lies in it as
//                                   an offset from the module's load address
//   wtinstallcheck version FILE...  the version resource of each file
// Run it from a folder without a wintab32.dll of its own.
#include "common/FileVersion.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int load() {
    std::printf("width=%u\n", static_cast<unsigned>(sizeof(void*) * 8));
    HMODULE module = LoadLibraryW(L"wintab32.dll");
    if (!module) {
        std::printf("error=cannot load wintab32.dll (error %lu)\n", GetLastError());
        return 1;
    }
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    std::printf("path=%ls\n", path);
    std::printf("version=%ls\n", WT::fileVersion(path).c_str());
    bool ours = GetProcAddress(module, "qx_wintab_Init") != nullptr;
    std::printf("qx_wintab_Init=%s\n", ours ? "yes" : "no");
    auto info = reinterpret_cast<const char*>(GetProcAddress(module, "WTInfoW"));
    if (info) std::printf("WTInfoW=0x%llx\n", static_cast<unsigned long long>(info - reinterpret_cast<const char*>(module)));
    FreeLibrary(module);
    return ours ? 0 : 1;
}

std::wstring versionString(const std::vector<BYTE>& data, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(data.data(), key.c_str(), &value, &length) || length == 0) return L"";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

int version(int count, wchar_t** files) {
    int missing = 0;
    for (int i = 0; i < count; ++i) {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(files[i], &ignored);
        std::vector<BYTE> data(size ? size : 1);
        if (size == 0 || !GetFileVersionInfoW(files[i], 0, size, data.data())) {
            std::printf("%ls: none\n", files[i]);
            ++missing;
            continue;
        }
        std::printf("%ls: fixed=%ls", files[i], WT::fileVersion(files[i]).c_str());
        for (const wchar_t* name : {L"FileVersion", L"ProductVersion", L"CompanyName", L"ProductName", L"FileDescription",
                                    L"OriginalFilename"})
            std::printf("|%ls=%ls", name, versionString(data, name).c_str());
        std::printf("\n");
    }
    return missing ? 1 : 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wcscmp(argv[1], L"load") == 0) return load();
    if (argc > 2 && std::wcscmp(argv[1], L"version") == 0) return version(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: wtinstallcheck load | version FILE...\n");
    return 2;
}
