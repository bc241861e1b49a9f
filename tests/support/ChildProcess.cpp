#include "support/ChildProcess.h"

#include "common/StartProgram.h"
#include "frame/TextUtil.h"
#include "support/EnvironmentNotReady.h"

namespace WT {

std::wstring besideTestProgram(const std::wstring& fileName) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    dir.resize(dir.find_last_of(L'\\') + 1);
    return dir + fileName;
}

namespace {

// A job whose processes end when its last handle closes: the child and every
// program it starts end with this object, or with the test program, however
// they end; none is left to hold the test's output open.
UniqueHandle killedWithUs() {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job && !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        job.reset();
    return job;
}

} // namespace

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& args) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle childOut, childIn;
    if (!CreatePipe(output_.put(), childOut.put(), &inherit, 0)) return;
    if (!CreatePipe(childIn.put(), input_.put(), &inherit, 0)) return;
    SetHandleInformation(output_.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(input_.get(), HANDLE_FLAG_INHERIT, 0);

    // A full path is taken as is; anything else is relative to the test program.
    const bool fullPath = (program.size() > 1 && program[1] == L':') || program.rfind(L"\\", 0) == 0;
    std::wstring path = fullPath ? program : besideTestProgram(program);
    std::wstring commandLine = L"\"" + path + L"\"";
    for (const auto& arg : args) commandLine += L" \"" + arg + L"\"";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = childOut.get();
    startup.hStdError = childOut.get();
    startup.hStdInput = childIn.get();
    job_ = killedWithUs();
    UniqueProcessInformation info;
    if (!startProgram(path, commandLine, startup, info, job_ ? CREATE_SUSPENDED : 0)) {
        // A program that never starts, for no fault of its file, is the machine's.
        const DWORD error = GetLastError();
        if (!faultOfTheFile(path, error))
            throwNotReady("Wine could not start " + toNarrow(path) + " (error " + std::to_string(error) + ")");
        return;
    }
    // In the job before it runs: whatever it starts is born in the job too.
    if (job_) {
        if (!AssignProcessToJobObject(job_.get(), info.process())) job_.reset();
        ResumeThread(info.thread());
    }
    process_ = info.takeProcess();
    processId_ = info.processId();
}

ChildProcess::~ChildProcess() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        input_.reset(); // a helper waiting for input ends when its input closes
        if (WaitForSingleObject(process_.get(), 5000) == WAIT_TIMEOUT) {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), 5000);
        }
    }
}

std::string ChildProcess::readLine(DWORD timeoutMs) {
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Whatever the test waits for, it will not come.
            if (saysNotReady(line)) throw EnvironmentNotReady(line);
            return line;
        }
        DWORD available = 0;
        if (!PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &available, nullptr)) return {};
        if (available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(output_.get(), buffer, sizeof buffer < available ? sizeof buffer : available, &got, nullptr))
                return {};
            pending_.append(buffer, got);
            continue;
        }
        if (GetTickCount64() >= deadline) return {};
        Sleep(1);
    }
}

std::string ChildProcess::waitFor(const std::string& prefix, DWORD timeoutMs) {
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return {};
        std::string line = readLine(static_cast<DWORD>(deadline - now));
        if (line.compare(0, prefix.size(), prefix) == 0 && !line.empty()) return line;
        if (line.empty() && GetTickCount64() >= deadline) return {};
    }
}

void ChildProcess::writeLine(const std::string& line) {
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(input_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

DWORD ChildProcess::wait(DWORD timeoutMs) {
    if (!process_) return STILL_ACTIVE;
    if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

void ChildProcess::terminate(UINT code) {
    if (process_) {
        if (!job_ || !TerminateJobObject(job_.get(), code)) TerminateProcess(process_.get(), code);
        WaitForSingleObject(process_.get(), 5000);
    }
}

} // namespace WT
