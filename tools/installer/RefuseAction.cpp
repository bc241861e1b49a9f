// The x86 package's refusal on 64-bit Windows, in words: the launch
// condition alone ends a quiet install (msiexec /qn) with a bare 1603, and
// Wine's installer logs no launch condition's message. This action says the
// reason to the installer (its log, or a message box when there is a user
// interface) and on the standard error msiexec was started with, then fails
// the install.
#include "frame/UniqueResource.h"

#include <windows.h>
#include <msiquery.h>

#include <string>

namespace {

struct MsiHandleTraits {
    using Value = MSIHANDLE;
    static Value invalid() noexcept { return 0; }
    static void close(Value handle) noexcept { MsiCloseHandle(handle); }
};
using UniqueMsiHandle = WT::UniqueResource<MsiHandleTraits>;

std::wstring refusalText(MSIHANDLE install) {
    wchar_t value[512] = L"";
    DWORD length = 512;
    if (MsiGetPropertyW(install, L"RefusalReason", value, &length) == ERROR_SUCCESS && length > 0) return value;
    return L"This package is not for this kind of Windows.";
}

void toStandardError(const std::wstring& text) {
    const std::wstring line = L"wintab32 installer: " + text + L"\r\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr,
                                          nullptr);
    if (bytes <= 0) return;
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), narrow.data(), bytes, nullptr, nullptr);
    DWORD written = 0;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE) WriteFile(error, narrow.data(), static_cast<DWORD>(bytes), &written, nullptr);
}

} // namespace

extern "C" __declspec(dllexport) UINT __stdcall RefuseThisWindows(MSIHANDLE install) {
    try {
        const std::wstring text = refusalText(install);
        UniqueMsiHandle record(MsiCreateRecord(1));
        if (record) {
            MsiRecordSetStringW(record.get(), 0, text.c_str());
            MsiProcessMessage(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK), record.get());
        }
        toStandardError(text);
    } catch (...) {
    }
    return ERROR_INSTALL_FAILURE;
}
