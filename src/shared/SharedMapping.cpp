#include "shared/SharedMapping.h"

#include "shared/ObjectSecurity.h"

void* SharedMapping::open(const wchar_t* name, uint32_t size, bool* created) {
    if (view_) return nullptr;
    HANDLE h = WT::createWithObjectSecurity(WT::ObjectAccess::region, [&](SECURITY_ATTRIBUTES* security) {
        return CreateFileMappingW(INVALID_HANDLE_VALUE, security, PAGE_READWRITE | SEC_COMMIT, 0, size, name);
    });
    if (!h) return nullptr;
    DWORD error = GetLastError();
    handle_.reset(h);
    if (created) *created = error != ERROR_ALREADY_EXISTS;
    view_.reset(MapViewOfFile(handle_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    if (view_ && !WT::isWritableMemory(view_.get(), size)) close();
    if (!view_) handle_.reset();
    return view_.get();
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
    view_.reset();
    handle_.reset();
}

namespace {

// A set-up takes microseconds: a holder still there after this long is slow
// or frozen, and the region is asked.
constexpr DWORD askRegionAfterMs = 100;
// A holder that never lets go is waited for this long at most.
constexpr DWORD longestSetUpWaitMs = 10000;

bool regionIsSetUp(const wchar_t* name, uint32_t size, RegionSetUpGuard::SetUpProbe isSetUp) {
    WT::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, name));
    if (!mapping) return false;
    WT::UniqueMapView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return false;
    // Another process may have made the object smaller than ours.
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(view.get(), &info, sizeof info) != sizeof info || info.RegionSize < size) return false;
    return isSetUp(view.get());
}

} // namespace

RegionSetUpGuard::RegionSetUpGuard(const wchar_t* regionName, uint32_t size, SetUpProbe isSetUp)
    : mutex_(WT::createWithObjectSecurity(WT::ObjectAccess::guard, [](SECURITY_ATTRIBUTES* security) {
          return CreateMutexW(security, FALSE, setUpGuardName);
      })) {
    if (!mutex_) return;
    DWORD r = WaitForSingleObject(mutex_.get(), askRegionAfterMs);
    for (DWORD waited = askRegionAfterMs; r == WAIT_TIMEOUT && waited < longestSetUpWaitMs;
         waited += askRegionAfterMs) {
        // Only a creator writes under the guard: once the region is set up,
        // an opener has nothing to wait for.
        if (regionIsSetUp(regionName, size, isSetUp)) return;
        r = WaitForSingleObject(mutex_.get(), askRegionAfterMs);
    }
    // An abandoned mutex still passes ownership: its holder died mid set-up.
    // After the longest wait the guard holds nothing, and its user goes on
    // unguarded all the same: a creator writes the initial values, an opener
    // maps what is there, and the table's repair and the ring's counter check
    // mend a half-written region later. A frozen holder costs a start that
    // wait, never a hang.
    owned_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

RegionSetUpGuard::~RegionSetUpGuard() {
    if (owned_) ReleaseMutex(mutex_.get());
}
