// The shared context table as the simulator reads it, to learn whether the
// window in front has a context that the library would hand reports to,
// whatever its options. The driver interface cannot tell:
// qx_wintab_IsControlCursor answers 1 for a digitizing context only, and 0
// alike for a system context and for none.
#pragma once

#include "frame/UniqueHandle.h"

#include <windows.h>

#include <memory>

namespace WT {

enum class ForegroundContext { none, digitizing, system };

class ContextWatch {
public:
    // Maps the table the library has created; false when it is not there.
    bool open();
    bool watching() const { return view_ != nullptr; }
    // The kind of context of the foreground window, found as the library
    // finds it: the window's own first, then one of the window's process.
    ForegroundContext foreground() const;

private:
    struct Unmap {
        void operator()(const void* view) const { UnmapViewOfFile(view); }
    };
    UniqueHandle mapping_;
    std::unique_ptr<const void, Unmap> view_;
};

} // namespace WT
