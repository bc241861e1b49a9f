// The configurable log's calls. They cost one test while the log is off; the
// logger set-up lives in Logging.cpp, the only file that sees the logger library.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace spdlog { class logger; }

using LoggerList = std::vector<std::shared_ptr<spdlog::logger>>;
// The sinks set up at load, process-wide.
extern LoggerList loggerList;

extern bool logOn;

void logAt(int level, const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));

#define logDebug(...) do { if (logOn) logAt(1, __VA_ARGS__); } while (0)
#define logWarn(...) do { if (logOn) logAt(3, __VA_ARGS__); } while (0)
#define logError(...) do { if (logOn) logAt(4, __VA_ARGS__); } while (0)

class SettingsFile;
void setUpLogging(const SettingsFile& settings);
// The level number of "log"/"level": 1 debug, 2 info, 3 warn, 4 error.
int logLevelFrom(const std::wstring& text);
// Whether the folder of a log file path exists; a file is made only in one.
bool logFolderExists(const std::string& path);
void tearDownLogging();
