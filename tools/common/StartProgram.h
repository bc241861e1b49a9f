// Starting another program, the way every test and tool does it.
#pragma once

#include "frame/UniqueHandle.h"

#include <windows.h>

#include <string>

namespace WT {

// CreateProcessW with the handles inherited and the flags given. Now and
// then Wine fails to start a program at all; a program whose file is there
// and is one is started again, up to three times in all, and each retry is
// noted on the standard error. False, with the last error set, when it
// never started (Wine's own failure is ERROR_INTERNAL_ERROR).
bool startProgram(const std::wstring& path, std::wstring commandLine, STARTUPINFOW& startup,
                  UniqueProcessInformation& info, DWORD creationFlags = 0);

// Whether a start that failed with `error` failed for what the file is (not
// there, not a program, not ours to run): starting it again would give the same.
bool faultOfTheFile(const std::wstring& path, DWORD error);

} // namespace WT
