// Small pieces the stroke tests share: a producer that records what reaches
// it, report builders and a scratch folder for settings and log files.
#pragma once

#include "frame/SettingsFile.h"
#include "frame/UniqueStdioFile.h"
#include "shared/TabletInfo.h"
#include "shared/PenReport.h"
#include "stroke/StrokePoint.h"
#include "common/DriverFolder.h"  // fileExists

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace WT {

// Stands in for the packet producer: keeps every point, answers serials 1, 2, ...
class RecordingPutter : public IWTPutter {
public:
    uint32_t produceData(const StrokePoint& point) override {
        points.push_back(point);
        return static_cast<uint32_t>(points.size());
    }
    std::vector<uint32_t> pressures() const {
        std::vector<uint32_t> out;
        for (const StrokePoint& p : points) out.push_back(p.report.pressure);
        return out;
    }
    std::vector<StrokePoint> points;
};

inline PenReport penReport(uint32_t pressure, uint32_t x = 0, uint32_t y = 0) {
    PenReport report{};
    report.x = x;
    report.y = y;
    report.pressure = pressure;
    return report;
}

inline StrokePoint strokePoint(uint32_t pressure, uint32_t x = 0, uint32_t y = 0) {
    StrokePoint point{};
    point.report = penReport(pressure, x, y);
    point.receivedPressure = pressure;
    return point;
}

inline std::wstring wideAscii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

inline TabletInfo tabletWithId(uint32_t deviceId) {
    TabletInfo info{};
    info.deviceId = deviceId;
    return info;
}

// A fresh folder under the temporary folder, removed with its files.
class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"wtstroke_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(GetTickCount()) + L"\\";
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchFolder() {
        for (const std::wstring& file : files_) DeleteFileW(file.c_str());
        RemoveDirectoryW(path_.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::wstring file(const std::wstring& name) {
        std::wstring full = path_ + name;
        files_.push_back(full);
        return full;
    }
    // Writes the text as it stands (no line-end translation).
    std::wstring write(const std::wstring& name, const std::string& text) {
        std::wstring full = file(name);
        UniqueStdioFile f(_wfopen(full.c_str(), L"wb"));
        if (f) std::fwrite(text.data(), 1, text.size(), f.get());
        return full;
    }
    SettingsFile settings(const std::string& iniText) { return SettingsFile(write(L"wintab32.ini", iniText)); }

private:
    std::wstring path_;
    std::vector<std::wstring> files_;
};

// The whole file as bytes; empty when it cannot be read.
inline std::string readWholeFile(const std::wstring& path) {
    std::string text;
    UniqueStdioFile f(_wfopen(path.c_str(), L"rb"));
    if (!f) return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) text.append(buffer, n);
    return text;
}

} // namespace WT
