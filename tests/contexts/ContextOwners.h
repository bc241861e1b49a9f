// A helper process that owns contexts for windows of its own and reports the
// messages they receive.
#pragma once

#include "support/Helper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace WT {

// What the helper reports about a window. The handle stays 0 for a window without a context.
struct OpenedContext {
    unsigned index = 0;
    uint32_t handle = 0;
    HWND window = nullptr;
    // 9 is neither of the values 0 and 1 that tests expect, so a field the reply did not fill
    // shows up as a mismatch.
    unsigned realCursor = 9;
    unsigned saiVersion11 = 9;
};

// Talks to the helper in lines of text: a command goes out, then the matching reply is awaited.
// Window messages are not mixed into those replies but fetched by messages().
class ContextOwner {
public:
    explicit ContextOwner(const std::wstring& program = L"wthelper.exe")
        : process_(std::make_unique<ChildProcess>(program, std::vector<std::wstring>{L"contexts"})) {}

    ChildProcess& process() { return *process_; }

    OpenedContext open(const std::string& title = "owner", int enable = 1, const char* form = "W",
                       unsigned msgBase = 0x7FF0) {
        // The message base is sent in decimal, so the default 0x7FF0 goes out as 32752.
        process_->writeLine("open " + title + " " + std::to_string(enable) + " " + form + " " +
                            std::to_string(msgBase));
        std::string line = process_->waitFor("opened");
        OpenedContext c;
        unsigned long window = 0;
        std::sscanf(line.c_str(), "opened %u %u %lu %u %u", &c.index, &c.handle, &window, &c.realCursor,
                    &c.saiVersion11);
        // Window handles have 32 significant bits, so an unsigned long carries them even from a
        // 64-bit helper.
        c.window = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
        return c;
    }

    // A window of the owner's without a context.
    OpenedContext window(const std::string& title = "bare") {
        process_->writeLine("window " + title);
        std::string line = process_->waitFor("window");
        OpenedContext c;
        unsigned long window = 0;
        std::sscanf(line.c_str(), "window %u %lu", &c.index, &window);
        c.window = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
        return c;
    }

    int command(const std::string& line) {
        process_->writeLine(line);
        // Stays -1 if the reply cannot be parsed, which differs from the helper's own 0 and 1.
        int result = -1;
        std::sscanf(process_->waitFor("result").c_str(), "result %d", &result);
        return result;
    }

    // Messages queued so far, each "<window index> <name> <wParam> <lParam>".
    std::vector<std::string> messages() {
        process_->writeLine("sync");
        std::vector<std::string> seen;
        for (;;) {
            std::string line = process_->readLine();
            // An empty line ends the loop as well, so the loop does not depend on "synced" alone.
            if (line.empty() || line == "synced") break;
            // rfind with position 0 tests for the prefix, and substr(4) drops it: "msg 0 PROXIMITY
            // 2 0" becomes "0 PROXIMITY 2 0". Other lines are skipped.
            if (line.rfind("msg ", 0) == 0) seen.push_back(line.substr(4));
        }
        return seen;
    }

private:
    std::unique_ptr<ChildProcess> process_;
};

// Must build the same text as messages() returns, because tests compare the two as strings.
inline std::string message(unsigned window, const char* name, uint32_t wParam, uint32_t lParam) {
    return std::to_string(window) + " " + name + " " + std::to_string(wParam) + " " + std::to_string(lParam);
}

using Messages = std::vector<std::string>;

} // namespace WT
