// Loads wintab32.dll by full path and makes sure it is this driver's library
// (it exports the driver interface), never some other wintab32 on the path.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace WT {

// The DLL next to the running program, or the system folder's when there is
// none there (as for the installed tools).
inline std::wstring defaultLibrary() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring beside(path);
    beside.resize(beside.find_last_of(L'\\') + 1);
    beside += L"wintab32.dll";
    if (GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return beside;
    wchar_t system[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return beside;
    return std::wstring(system) + L"\\wintab32.dll";
}

// A full path: a drive letter and a colon, or a UNC path.
inline bool isFullPath(const std::wstring& path) {
    return (path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
           (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\');
}

class OurLibrary {
public:
    OurLibrary() = default;
    ~OurLibrary() {
        if (module_) FreeLibrary(module_);
    }
    OurLibrary(const OurLibrary&) = delete;
    OurLibrary& operator=(const OurLibrary&) = delete;

    // Prints why on stderr and returns false when the file is not ours.
    bool load(const std::wstring& path) {
        if (!isFullPath(path)) {
            std::fwprintf(stderr, L"%ls: give the library by its full path\n", path.c_str());
            return false;
        }
        // Only this file: no search of the program folder or the path for its dependencies.
        module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module_) {
            std::fwprintf(stderr, L"cannot load %ls (error %lu)\n", path.c_str(), GetLastError());
            return false;
        }
        if (!GetProcAddress(module_, "qx_wintab_Init")) {
            std::fwprintf(stderr, L"%ls is not this driver's library: no qx_wintab_Init\n", path.c_str());
            FreeLibrary(module_);
            module_ = nullptr;
            return false;
        }
        wchar_t loaded[MAX_PATH] = {};
        GetModuleFileNameW(module_, loaded, MAX_PATH);
        path_ = loaded;
        return true;
    }

    // The named export as a function pointer of type F, or null.
    template <class F>
    F function(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    const std::wstring& path() const { return path_; }

private:
    HMODULE module_ = nullptr;
    std::wstring path_;
};

} // namespace WT
