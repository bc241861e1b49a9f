// What the library makes of each line of a settings file: the value it
// uses, the default it fell back to and why, read with the library's own
// readers and its own loading of the stroke algorithms.
#pragma once

#include "settings/IniScan.h"

#include <cstddef>
#include <string>
#include <vector>

class SettingsFile;

namespace WT {

class StrokeStage;

struct ReportLine {
    size_t line = 0;      // 0: not in the file
    bool key = false;     // a key, under its section
    std::string item;     // as written
    std::string result;   // what the library uses
    std::string problem;  // empty: none
    std::string note;
};

struct SettingsReport {
    std::vector<ReportLine> lines;
    size_t sections = 0;
    size_t problems() const;
};

// `stage` has loaded its algorithms from `settings`, as the library does.
SettingsReport checkSettings(const SettingsFile& settings, const StrokeStage& stage, const ScannedFile& file);

} // namespace WT
