// The helper's verbs: each file of the helper registers its own, so areas of
// the library keep their verbs apart.
#pragma once

#include "common/Program.h"

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace WT {

using HelperArgs = std::vector<std::wstring>;
using HelperVerb = std::function<int(const HelperArgs&)>;

struct VerbRegistration {
    VerbRegistration(const wchar_t* name, HelperVerb verb);
};

// Argument i as a number (decimal or 0x hex), or the fallback.
unsigned long number(const HelperArgs& args, size_t i, unsigned long fallback = 0);
// Blocks until the test closes our input or writes "quit".
void waitForQuit();
// Reads one line of input (without its line end); false at the end.
bool readCommand(std::string& line);
[[noreturn]] void crash();
// A plain top-level window of this process with the given title; without
// one the helper says the environment is not ready and ends.
HWND makeWindow(const wchar_t* title, const wchar_t* className = L"WTHelperWindow");

} // namespace WT
