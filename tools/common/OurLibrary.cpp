/*
 * Chooses a wintab32.dll, loads it and keeps it only if it exports qx_wintab_Init. Each open gives
 * up the module held before; success sets path_ and clears problem_, while failure leaves path_
 * empty and the reason in problem_.
 */
#include "common/OurLibrary.h"

#include "common/Program.h"

#include <cstdio>

namespace WT {

std::wstring defaultLibrary() {
    const std::wstring beside = besideProgram(L"wintab32.dll");
    if (GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return beside;
    wchar_t system[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // The call returns 0 on failure and the needed size when the buffer is too small. The path
    // beside the program is then returned although no file was found there.
    if (length == 0 || length >= MAX_PATH) return beside;
    return std::wstring(system) + L"\\wintab32.dll";
}

bool isFullPath(const std::wstring& path) {
    // The separator after the colon is required, because "C:wintab32.dll" is relative to that
    // drive's current folder.
    return (path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
           (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\');
}

OurLibrary::Outcome OurLibrary::open(const std::wstring& path) {
    module_.reset();
    path_.clear();
    if (!isFullPath(path)) {
        problem_ = path + L": give the library by its full path";
        return Outcome::notFullPath;
    }
    // Only this file: no search of the program folder or the path for its dependencies.
    module_.reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module_) {
        problem_ = L"cannot load " + path + L" (error " + std::to_wstring(GetLastError()) + L")";
        return Outcome::notLoaded;
    }
    if (!GetProcAddress(module_.get(), "qx_wintab_Init")) {
        problem_ = path + L" is not this driver's library: no qx_wintab_Init";
        module_.reset();
        return Outcome::notOurs;
    }
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(module_.get(), loaded, MAX_PATH);
    path_ = loaded;
    problem_.clear();
    return Outcome::loaded;
}

bool OurLibrary::load(const std::wstring& path) {
    if (open(path) == Outcome::loaded) return true;
    std::fwprintf(stderr, L"%ls\n", problem_.c_str());
    return false;
}

} // namespace WT
