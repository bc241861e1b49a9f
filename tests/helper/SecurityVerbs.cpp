// A second process of the user opening the library's named objects with the
// access each of its users asks for.
#include "frame/TextUtil.h"
#include "frame/UniqueHandle.h"
#include "helper/Verbs.h"
#include "shared/ProcessMarker.h"
#include "shared/SharedMapping.h"

#include <windows.h>

#include <string>

namespace {

using namespace WT;
using Args = HelperArgs;

// The name of the call that failed, or null when all of them succeeded.
const char* openRegion(const wchar_t* name) {
    // As the library itself maps it: an existing object, read and write.
    SharedMapping mapping;
    bool created = true;
    if (!mapping.open(name, 64, &created) || created) return "CreateFileMapping";
    // As the tools and the set-up guard look into it.
    UniqueHandle reader(OpenFileMappingW(FILE_MAP_READ, FALSE, name));
    if (!reader || !UniqueMapView(MapViewOfFile(reader.get(), FILE_MAP_READ, 0, 0, 0))) return "OpenFileMapping";
    return nullptr;
}

const char* openGuard(const wchar_t* name) {
    UniqueHandle opened(CreateMutexW(nullptr, FALSE, name));
    if (!opened || GetLastError() != ERROR_ALREADY_EXISTS) return "CreateMutex";
    return nullptr;
}

const char* openMarker(const wchar_t* name) {
    UniqueHandle opened(OpenEventW(SYNCHRONIZE, FALSE, name));
    return opened ? nullptr : "OpenEvent";
}

// Access none of the library's calls asks for; opening with it must fail.
HANDLE openBeyond(wchar_t kind, const wchar_t* name) {
    if (kind == L'r') return OpenFileMappingW(SECTION_MAP_EXECUTE | SECTION_EXTEND_SIZE, FALSE, name);
    if (kind == L'm') return OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    return nullptr;
}

// open-named <kind>:<name>...: kind r a region, g the set-up guard, m a
// marker. Says "opened <name>" or "refused <name> <call> <error>" and, for the
// kinds that grant less than all, "beyond <name> granted|refused <error>";
// then "done", and waits to be told to quit.
int openNamed(const Args& args) {
    for (const std::wstring& arg : args) {
        if (arg.size() < 3 || arg[1] != L':') return 64;
        const wchar_t kind = arg[0];
        const std::wstring name = arg.substr(2);
        const std::string text = toNarrow(name);
        const char* failed = kind == L'r' ? openRegion(name.c_str())
                             : kind == L'g' ? openGuard(name.c_str())
                                            : openMarker(name.c_str());
        if (failed)
            say("refused %s %s %lu", text.c_str(), failed, GetLastError());
        else
            say("opened %s", text.c_str());
        if (kind == L'g') continue;
        UniqueHandle beyond(openBeyond(kind, name.c_str()));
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
