// The commands a test writes to a program's standard input, read a line at a
// time without blocking, so the program's message loop keeps running.
#pragma once

#include <string>

namespace WT {

class InputLines {
public:
    // A complete line (without its line end) when one has come; a closed
    // input reads as "quit".
    bool poll(std::string& line);

private:
    std::string pending_;
};

} // namespace WT
