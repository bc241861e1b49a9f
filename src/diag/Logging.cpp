// The one file that includes the logger library.
#include "diag/LogCalls.h"
#include "frame/LastErrorKeeper.h"
#include "frame/Paths.h"
#include "frame/SettingsFile.h"
#include "frame/TextUtil.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

// Thread ids are asked of the system each time rather than kept in
// thread-local data, which would tie a record of the threads run-time to
// every thread that logs.
#define SPDLOG_NO_TLS
#include <spdlog/sinks/msvc_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

bool logOn = false;

namespace {

constexpr size_t logFileMaxSize = 52428800;
constexpr size_t logFilesKept = 5;
const char* const logPattern = "[%H:%M:%S][%L][th:%t] %v";

// Whether spdlog's registry was ever used in this load; it is then emptied at
// tear-down, and left unconstructed otherwise.
bool registryUsed = false;

std::string logFilePath(const SettingsFile& settings) {
    std::string path = toNarrow(settings.getString(L"log", L"file_path"));
    if (path.empty()) return path;
    char pid[16];
    wsprintfA(pid, "%d", static_cast<int>(GetCurrentProcessId()));
    path = replaceAll(path, "%pid%", pid);
    return replaceAll(path, "%pname%", toNarrow(processBaseName()));
}

} // namespace

int logLevelFrom(const std::wstring& text) {
    if (lstrcmpiW(text.c_str(), L"debug") == 0) return spdlog::level::debug;
    if (lstrcmpiW(text.c_str(), L"warn") == 0) return spdlog::level::warn;
    if (lstrcmpiW(text.c_str(), L"error") == 0) return spdlog::level::err;
    return spdlog::level::info;
}

// The logger library would make every missing folder of the path; a path
// whose folder is missing is taken as one that cannot be created.
bool logFolderExists(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return true;
    std::string folder = path.substr(0, slash);
    if (folder.empty() || folder.back() == ':') return true;
    DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void logAt(int level, const char* format, ...) {
    if (!logOn) return;
    WT::LastErrorKeeper keepLastError;
    char text[2048];
    std::memset(text, 0, sizeof text);
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    for (const auto& logger : loggerList) {
        try {
            logger->log(static_cast<spdlog::level::level_enum>(level), "{}", text);
        } catch (...) {
            // Diagnostics never fail an operation.
        }
    }
}

void setUpLogging(const SettingsFile& settings) {
    logOn = settings.getBool(L"log", L"on");
    bool debuggerOutput = settings.getBool(L"log", L"ods");
    bool logFile = settings.getBool(L"log", L"file");
    if (!logOn) return;
    auto level = static_cast<spdlog::level::level_enum>(logLevelFrom(settings.getString(L"log", L"level")));

    if (debuggerOutput) {
        try {
            loggerList.push_back(
                std::make_shared<spdlog::logger>("dbg", std::make_shared<spdlog::sinks::msvc_sink_mt>()));
        } catch (...) {
        }
    }
    if (logFile) {
        std::string path = logFilePath(settings);
        if (!path.empty()) {
            // A file that cannot be created (missing folder, bad path) costs
            // only the file logger; start-up and the other logger go on.
            try {
                if (!logFolderExists(path)) throw std::runtime_error("no folder");
                registryUsed = true;
                loggerList.push_back(spdlog::rotating_logger_mt("file", path, logFileMaxSize, logFilesKept));
            } catch (...) {
                OutputDebugStringA("wintab32: the log file cannot be created; file logging is off\n");
            }
        }
    }
    for (const auto& logger : loggerList) {
        logger->set_level(level);
        logger->set_pattern(logPattern, spdlog::pattern_time_type::local);
    }
}

void tearDownLogging() {
    for (const auto& logger : loggerList) {
        try { logger->flush(); } catch (...) {}
    }
    loggerList.clear();
    // Later calls (from destructors that run after the list is gone) must
    // not reach it.
    logOn = false;
    if (registryUsed) {
        try { spdlog::drop_all(); } catch (...) {}
        registryUsed = false;
    }
}
