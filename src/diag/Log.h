// The plain Log writer: one text file per executable in the driver folder,
// switched on by the driver's debug-output byte when the library loads.
#pragma once

#include "frame/CriticalSection.h"
#include "frame/UniqueStdioFile.h"

#include <cstdio>
#include <string>

class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void switchOn() { on_ = true; }
    bool isOn() const { return on_; }

    // wsprintfW-style format; the composed line is written literally.
    void write(const wchar_t* format, ...);
    bool openFile();

    // "C:\Vorna Tablet\vorna_<exe file name>_Log.txt", cut to fit MAX_PATH.
    static std::wstring fileName();

private:
    bool on_ = false;
    WT::UniqueStdioFile file_;
    wchar_t line_[1024] = {};
    WT::CriticalSection lock_;
};
