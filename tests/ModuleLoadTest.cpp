#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

LONG WINAPI hostFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

} // namespace

// Loading the library installs its crash filter; unloading puts the host's
// filter back, so no filter points into unloaded code.
TEST(ModuleLoad, UnloadRestoresTheHostsCrashFilter) {
    LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(hostFilter);
    HMODULE dll = LoadLibraryW(WT::besideTestProgram(L"wintab32.dll").c_str());
    ASSERT_NE(dll, nullptr);
    ASSERT_NE(GetProcAddress(dll, "qx_wintab_Init"), nullptr) << "not our library";
    LPTOP_LEVEL_EXCEPTION_FILTER whileLoaded = SetUnhandledExceptionFilter(hostFilter);
    SetUnhandledExceptionFilter(whileLoaded);
    EXPECT_NE(whileLoaded, hostFilter);
    FreeLibrary(dll);
    EXPECT_EQ(SetUnhandledExceptionFilter(before), hostFilter);
}
