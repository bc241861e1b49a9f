// Loads wintab32.dll by full path and makes sure it is this driver's library
// (it exports the driver interface), never some other wintab32 on the path.
#pragma once

#include "frame/UniqueHandle.h"

#include <windows.h>

#include <string>

namespace WT {

// The DLL next to the running program, or the system folder's when there is
// none there (as for the installed tools).
std::wstring defaultLibrary();

// A full path: a drive letter and a colon, or a UNC path.
bool isFullPath(const std::wstring& path);

class OurLibrary {
public:
    enum class Outcome { loaded, notFullPath, notLoaded, notOurs };

    OurLibrary() = default;
    OurLibrary(const OurLibrary&) = delete;
    OurLibrary& operator=(const OurLibrary&) = delete;

    // Loads the file quietly; problem() says what went wrong.
    Outcome open(const std::wstring& path);
    // As open, and prints the problem on stderr; false when the file is not ours.
    bool load(const std::wstring& path);

    // The named export as a function pointer of type F, or null.
    template <class F>
    F function(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_.get(), name)));
    }

    HMODULE module() const { return module_.get(); }
    // The file loaded, as the loader names it.
    const std::wstring& path() const { return path_; }
    // One line without its line end; empty once loaded.
    const std::wstring& problem() const { return problem_; }
    // Leaves the library loaded to the end of the process, as a driver keeps it.
    HMODULE keep() { return module_.release(); }

private:
    UniqueModule module_;
    std::wstring path_;
    std::wstring problem_;
};

} // namespace WT
