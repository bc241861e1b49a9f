// The installer's custom action, run when the package is removed (not when a
// newer one replaces it): it finds whether C:\Vorna Tablet\wintab32.ini is
// still the example this package put there. If so it names the folder in a
// property, and the installer's own file removal deletes the file; a file
// that the user changed is left alone.
#include "ExampleSettings.h"

#include <windows.h>
#include <msiquery.h>

#include <fstream>
#include <string>

namespace {

std::wstring property(MSIHANDLE install, const wchar_t* name) {
    wchar_t empty[1] = L"";
    DWORD length = 0;
    if (MsiGetPropertyW(install, name, empty, &length) != ERROR_MORE_DATA) return std::wstring();
    std::wstring value(length + 1, L'\0');
    length += 1;
    if (MsiGetPropertyW(install, name, value.data(), &length) != ERROR_SUCCESS) return std::wstring();
    value.resize(length);
    return value;
}

bool isUnchangedExample(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return false;
    // One byte more than the example is enough to tell a longer file.
    std::string content(sizeof exampleSettings + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(in.gcount()));
    return content == std::string(exampleSettings, sizeof exampleSettings);
}

} // namespace

// Never fails the removal: at worst the file stays.
extern "C" __declspec(dllexport) UINT __stdcall FindUnchangedSettings(MSIHANDLE install) {
    try {
        std::wstring folder = property(install, L"VORNAFOLDER");
        if (folder.empty()) return ERROR_SUCCESS;
        if (folder.back() != L'\\') folder += L'\\';
        if (isUnchangedExample(folder + L"wintab32.ini")) MsiSetPropertyW(install, L"UNCHANGEDSETTINGS", folder.c_str());
    } catch (...) {
    }
    return ERROR_SUCCESS;
}
