// A second process of the user opening the library's named objects.
#include "frame/TextUtil.h"
#include "frame/UniqueHandle.h"
#include "helper/Verbs.h"
#include "support/NamedObjectAccess.h"

#include <windows.h>

#include <string>

namespace {

using namespace WT;
using Args = HelperArgs;

// open-named <kind>:<name>...: says "opened <name>" or "refused <name>
// <call> <error>" and, but for the guard, "beyond <name> granted|refused
// <error>"; then "done", and waits to be told to quit.
int openNamed(const Args& args) {
    for (const std::wstring& arg : args) {
        if (arg.size() < 3 || arg[1] != L':') return 64;
        const NamedObjectKind kind = arg[0];
        const std::wstring name = arg.substr(2);
        const std::string text = toNarrow(name);
        if (const char* failed = openForWhatItNeeds(kind, name.c_str()))
            say("refused %s %s %lu", text.c_str(), failed, GetLastError());
        else
            say("opened %s", text.c_str());
        if (kind == L'g') continue;
        UniqueHandle beyond(openBeyondTheGrant(kind, name.c_str()));
        if (beyond)
            say("beyond %s granted", text.c_str());
        else
            say("beyond %s refused %lu", text.c_str(), GetLastError());
    }
    say("done");
    waitForQuit();
    return 0;
}

const VerbRegistration openNamedVerb(L"open-named", openNamed);

} // namespace
