// Create-or-open of a named region of the paging file, mapped whole.
#pragma once

#include "frame/UniqueHandle.h"

#include <windows.h>
#include <cstdint>

class SharedMapping {
public:
    SharedMapping() = default;
    ~SharedMapping() { close(); }
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    // The view, or null; a second open while a view is held returns null and
    // keeps the first. `created` is written only when the mapping object exists.
    // An object of that name that another process made smaller, or of memory
    // that cannot be written, is not mapped: its view would fault.
    void* open(const wchar_t* name, uint32_t size, bool* created = nullptr);
    void close();

    void* view() const { return view_.get(); }

private:
    WT::UniqueHandle handle_;
    WT::UniqueMapView view_;
};

namespace WT {
// True when `size` bytes from `address` are committed memory this process may
// read and write.
bool isWritableMemory(const volatile void* address, size_t size);
} // namespace WT

// Serialises the create-and-initialise of the regions across processes, so
// that nobody maps a region whose initial values are not yet written. The
// holder may be frozen (a crash on another of its threads, held by a
// debugger or an error reporter): a process that only opens a region its
// creator set up long ago stops waiting as soon as the region shows it.
class RegionSetUpGuard {
public:
    static constexpr const wchar_t* setUpGuardName = L"QXRegionSetUp_WINTAB32";

    // Tells from an existing region's view whether its creator has written
    // its initial values.
    using SetUpProbe = bool (*)(const void* view);

    // `size` bytes of the region are readable when the probe is asked.
    RegionSetUpGuard(const wchar_t* regionName, uint32_t size, SetUpProbe isSetUp);
    ~RegionSetUpGuard();
    RegionSetUpGuard(const RegionSetUpGuard&) = delete;
    RegionSetUpGuard& operator=(const RegionSetUpGuard&) = delete;

private:
    WT::UniqueHandle mutex_;
    bool owned_ = false;
};
