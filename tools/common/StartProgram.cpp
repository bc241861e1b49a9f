/*
 * Starts a child process and repeats a start that failed although the file itself looks sound.
 * After each failed attempt but the last, startProgram asks faultOfTheFile whether the path or the
 * error code already explains the failure, in which case another attempt would be pointless.
 */
#include "common/StartProgram.h"

#include <cstdio>

namespace WT {

bool faultOfTheFile(const std::wstring& path, DWORD error) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_INVALID_PARAMETER:
        return true;
    default:
        return false;
    }
}

bool startProgram(const std::wstring& path, std::wstring commandLine, STARTUPINFOW& startup,
                  UniqueProcessInformation& info, DWORD creationFlags) {
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        // CreateProcessW may write into the command line.
        std::wstring line = commandLine;
        if (CreateProcessW(path.c_str(), &line[0], nullptr, nullptr, TRUE, creationFlags, nullptr, nullptr, &startup,
                           info.put()))
            return true;
        const DWORD error = GetLastError();
        if (attempt == attempts || faultOfTheFile(path, error)) {
            // GetFileAttributesW in the check above may have changed the last error, so the code
            // from CreateProcessW is put back for the caller.
            SetLastError(error);
            return false;
        }
        // Not the not-ready line: a reader of this output would end there,
        // and the next attempt may well start it.
        std::fprintf(stderr, "note: Wine could not start %ls (error %lu, attempt %d of %d); starting it again\n",
                     path.c_str(), error, attempt, attempts);
        std::fflush(stderr);
        // The wait grows: 250 ms after the first failure, 500 ms after the second; the third
        // returns above.
        Sleep(250 * attempt);
    }
}

} // namespace WT
