// The one file that includes the logger library.
#include "diag/LogCalls.h"
#include "frame/Globals.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <spdlog/spdlog.h>

bool logOn = false;

void logAt(int level, const char* format, ...) {
    if (!logOn) return;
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

void setUpLogging(const SettingsFile&) {}

void tearDownLogging() {
    for (const auto& logger : loggerList) {
        try { logger->flush(); } catch (...) {}
    }
    loggerList.clear();
    logOn = false;
    try { spdlog::drop_all(); } catch (...) {}
}
