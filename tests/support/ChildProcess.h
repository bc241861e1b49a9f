// Starts a real second process (the test helper or a tool) and talks to it
// through its standard output, one line at a time.
#pragma once

#include "frame/UniqueHandle.h"

#include <windows.h>
#include <string>
#include <vector>

namespace WT {

class ChildProcess {
public:
    // Starts `program` with the arguments: a full path is used as given,
    // anything else is a file relative to the test program's folder.
    ChildProcess(const std::wstring& program, const std::vector<std::wstring>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return static_cast<bool>(process_); }
    DWORD id() const { return processId_; }
    HANDLE handle() const { return process_.get(); }

    // The next line of output without its line end; empty on time-out or end.
    // A line saying the environment is not ready ends the test with it.
    std::string readLine(DWORD timeoutMs = 10000);
    // Reads lines until one starts with `prefix`; returns it, or empty.
    std::string waitFor(const std::string& prefix, DWORD timeoutMs = 10000);
    // Writes one line to the child's standard input.
    void writeLine(const std::string& line);

    // Exit code, or STILL_ACTIVE (259) if it did not end in time.
    DWORD wait(DWORD timeoutMs = 10000);
    // Ends the child and every program it started.
    void terminate(UINT code = 1);

private:
    // The child and what it starts; declared first, so that it closes last.
    UniqueHandle job_;
    UniqueHandle process_;
    UniqueHandle output_;
    UniqueHandle input_;
    DWORD processId_ = 0;
    std::string pending_;
};

// Full path of a file next to the running test program.
std::wstring besideTestProgram(const std::wstring& fileName);

} // namespace WT
