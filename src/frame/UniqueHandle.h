// Owners of the system's handles. Which value means "none" depends on who
// handed the handle out, so the kinds are kept apart: CreateFile and
// FindFirstFile fail with INVALID_HANDLE_VALUE, everything else with null,
// and for a process handle INVALID_HANDLE_VALUE is the current process.
#pragma once

#include "frame/UniqueResource.h"

#include <windows.h>
#include <utility>

namespace WT {

// The two kinds of "none", each with the call that gives the value back.
template <class V, auto closeCall>
struct NullInvalidTraits {
    using Value = V;
    static V invalid() noexcept { return nullptr; }
    static void close(V value) noexcept { closeCall(value); }
};
template <auto closeCall>
struct MinusOneInvalidTraits {
    using Value = HANDLE;
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE handle) noexcept { closeCall(handle); }
};

// Events, mutexes, mappings, processes, threads, pipes.
using UniqueHandle = UniqueResource<NullInvalidTraits<HANDLE, CloseHandle>>;
// What CreateFile returns.
using UniqueFileHandle = UniqueResource<MinusOneInvalidTraits<CloseHandle>>;
// What FindFirstFile returns.
using UniqueFindHandle = UniqueResource<MinusOneInvalidTraits<FindClose>>;
// A view from MapViewOfFile.
using UniqueMapView = UniqueResource<NullInvalidTraits<void*, UnmapViewOfFile>>;
// A module from LoadLibrary.
using UniqueModule = UniqueResource<NullInvalidTraits<HMODULE, FreeLibrary>>;
// A registry key from RegOpenKeyEx or RegCreateKeyEx.
using UniqueRegKey = UniqueResource<NullInvalidTraits<HKEY, RegCloseKey>>;
// Memory the system allocated for the caller to LocalFree (a security
// descriptor from GetSecurityInfo, a SID's text).
using UniqueLocalMemory = UniqueResource<NullInvalidTraits<HLOCAL, LocalFree>>;

// Both handles CreateProcess hands back, each closed once.
class UniqueProcessInformation {
public:
    UniqueProcessInformation() noexcept = default;
    ~UniqueProcessInformation() { reset(); }
    UniqueProcessInformation(UniqueProcessInformation&& other) noexcept : info_(other.release()) {}
    UniqueProcessInformation& operator=(UniqueProcessInformation&& other) noexcept {
        if (this != &other) {
            reset();
            info_ = other.release();
        }
        return *this;
    }
    UniqueProcessInformation(const UniqueProcessInformation&) = delete;
    UniqueProcessInformation& operator=(const UniqueProcessInformation&) = delete;

    HANDLE process() const noexcept { return info_.hProcess; }
    HANDLE thread() const noexcept { return info_.hThread; }
    DWORD processId() const noexcept { return info_.dwProcessId; }
    DWORD threadId() const noexcept { return info_.dwThreadId; }
    explicit operator bool() const noexcept { return info_.hProcess || info_.hThread; }

    // One handle for the caller to own; the other stays here.
    UniqueHandle takeProcess() noexcept { return UniqueHandle(std::exchange(info_.hProcess, nullptr)); }
    UniqueHandle takeThread() noexcept { return UniqueHandle(std::exchange(info_.hThread, nullptr)); }

    [[nodiscard]] PROCESS_INFORMATION release() noexcept { return std::exchange(info_, PROCESS_INFORMATION{}); }
    void reset() noexcept {
        takeThread().reset();
        takeProcess().reset();
        info_ = PROCESS_INFORMATION{};
    }
    // For CreateProcess: what was held is closed first.
    PROCESS_INFORMATION* put() noexcept {
        reset();
        return &info_;
    }

private:
    PROCESS_INFORMATION info_{};
};

} // namespace WT
