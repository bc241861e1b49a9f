// A second real process for the tests, driven by a verb on its command line.
// It links the library itself, so it maps the shared regions as any process
// that loads the library does. It reports on standard output, one line each.
// Verbs live in the other files of this folder, one file per area.
#include "helper/Verbs.h"

#include "common/NotReady.h"
#include "common/PlainWindow.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace WT {

namespace {
std::map<std::wstring, HelperVerb>& verbTable() {
    static std::map<std::wstring, HelperVerb> table;
    return table;
}
} // namespace

VerbRegistration::VerbRegistration(const wchar_t* name, HelperVerb verb) { verbTable()[name] = std::move(verb); }

unsigned long number(const HelperArgs& args, size_t i, unsigned long fallback) {
    return i < args.size() ? std::wcstoul(args[i].c_str(), nullptr, 0) : fallback;
}

bool readCommand(std::string& line) {
    char buffer[512];
    if (!std::fgets(buffer, sizeof buffer, stdin)) return false;
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return true;
}

void waitForQuit() {
    std::string line;
    while (readCommand(line))
        if (line.rfind("quit", 0) == 0) return;
}

void crash() {
    *static_cast<volatile int*>(nullptr) = 1;
    std::abort();
}

HWND makeWindow(const wchar_t* title, const wchar_t* className) {
    return windowOrEnd(makePlainWindow(className, title));
}

} // namespace WT

int wmain(int argc, wchar_t** argv) {
    using namespace WT;
    // A crash ends the process at once instead of starting a debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    auto& verbs = verbTable();
    if (argc < 2 || !verbs.count(argv[1])) {
        std::fprintf(stderr, "usage: wthelper <verb> [args]\n");
        return 64;
    }
    HelperArgs args(argv + 2, argv + argc);
    return verbs.at(argv[1])(args);
}
