#include "shared/SharedMapping.h"

void* SharedMapping::open(const wchar_t* name, uint32_t size, bool* created) {
    if (view_) return nullptr;
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, size, name);
    if (!h) return nullptr;
    DWORD error = GetLastError();
    handle_.reset(h);
    if (created) *created = error != ERROR_ALREADY_EXISTS;
    view_ = MapViewOfFile(handle_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (view_ && !WT::isWritableMemory(view_, size)) close();
    if (!view_) handle_.reset();
    return view_;
}

bool WT::isWritableMemory(const volatile void* address, size_t size) {
    constexpr DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    auto at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t end = at + size;
    if (!address || end < at) return false;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) return false;
        if (info.State != MEM_COMMIT || !(info.Protect & writable) || (info.Protect & PAGE_GUARD)) return false;
        at = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}

void SharedMapping::close() {
    if (view_) {
        UnmapViewOfFile(view_);
        view_ = nullptr;
    }
    handle_.reset();
}

RegionSetUpGuard::RegionSetUpGuard() : mutex_(CreateMutexW(nullptr, FALSE, L"QXRegionSetUp_WINTAB32")) {
    if (!mutex_) return;
    DWORD r = WaitForSingleObject(mutex_.get(), 10000);
    // An abandoned mutex still passes ownership: its holder died mid set-up.
    owned_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

RegionSetUpGuard::~RegionSetUpGuard() {
    if (owned_) ReleaseMutex(mutex_.get());
}
