/*
 * Collects the bytes waiting on the standard input pipe and hands them out as lines, one a call,
 * keeping the rest in pending_.
 */
#include "common/InputLines.h"

#include <windows.h>

#include <vector>

namespace WT {

bool InputLines::poll(std::string& line) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD available = 0;
    if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
        line = "quit";
        return true;
    }
    // Asks for no more than the peek reported, so ReadFile has no reason to wait.
    if (available > 0) {
        std::vector<char> buffer(available);
        DWORD got = 0;
        if (ReadFile(input, buffer.data(), available, &got, nullptr)) pending_.append(buffer.data(), got);
    }
    const size_t end = pending_.find('\n');
    if (end == std::string::npos) return false;
    line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

} // namespace WT
