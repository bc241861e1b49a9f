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
    // wsprintfA-style format whose %s texts are ANSI: they are written as
    // their own bytes, in whatever code page they are.
    void writeAnsi(const char* format, ...);
    bool openFile();

    // "C:\Vorna Tablet\vorna_<exe file name>_Log.txt", cut to fit MAX_PATH.
    static std::wstring fileName();

private:
    // The line composed in `line`, under the lock, and written.
    template <class Char, size_t N>
    void writeLine(Char (&line)[N], const Char* text);

    bool on_ = false;
    WT::UniqueStdioFile file_;
    wchar_t line_[1024] = {};
    WT::CriticalSection lock_;
};

// The plain log of the context functions, process-wide.
extern Log plainLog;
