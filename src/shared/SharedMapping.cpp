#include "shared/SharedMapping.h"

void* SharedMapping::open(const wchar_t* name, uint32_t size, bool* created) {
    if (view_) return nullptr;
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, size, name);
    if (!h) return nullptr;
    DWORD error = GetLastError();
    handle_.reset(h);
    if (created) *created = error != ERROR_ALREADY_EXISTS;
    view_.reset(MapViewOfFile(handle_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    if (!view_) handle_.reset();
    return view_.get();
}

void SharedMapping::close() {
    view_.reset();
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
