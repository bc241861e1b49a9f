// Keeps the calling thread's last-error code across a scope: cleanup done on
// a caller's behalf never changes what the caller reads from GetLastError.
#pragma once

#include <windows.h>

namespace WT {

class LastErrorKeeper {
public:
    LastErrorKeeper() noexcept : saved_(GetLastError()) {}
    ~LastErrorKeeper() { SetLastError(saved_); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

    DWORD saved() const noexcept { return saved_; }

private:
    DWORD saved_;
};

} // namespace WT
