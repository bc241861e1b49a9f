// Loads wintab32.dll by full path, checks that it is ours (it exports the
// driver interface) and prints its export table: ordinal and name per line.
//
//   wtexports.exe [path\to\wintab32.dll]
// Without a path the DLL next to this program is loaded, else the system
// folder's.
#include "common/OurLibrary.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

namespace {

std::map<WORD, std::string> exportTable(HMODULE module) {
    std::map<WORD, std::string> table;
    auto base = reinterpret_cast<const BYTE*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0) return table;
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    auto nameOrdinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    for (DWORD i = 0; i < exports->NumberOfFunctions; ++i)
        if (functions[i]) table[static_cast<WORD>(exports->Base + i)] = "";
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        table[static_cast<WORD>(exports->Base + nameOrdinals[i])] = reinterpret_cast<const char*>(base + names[i]);
    return table;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    WT::OurLibrary library;
    const WT::OurLibrary::Outcome outcome = library.open(argc > 1 ? argv[1] : WT::defaultLibrary());
    if (outcome != WT::OurLibrary::Outcome::loaded) {
        std::fwprintf(stderr, L"%ls\n", library.problem().c_str());
        return outcome == WT::OurLibrary::Outcome::notOurs ? 3 : 2;
    }
    const HMODULE module = library.module();
    std::printf("loaded %ls\n", library.path().c_str());
    auto table = exportTable(module);
    for (const auto& [ordinal, name] : table) std::printf("%5u %s\n", ordinal, name.c_str());
    std::printf("%u exports\n", static_cast<unsigned>(table.size()));
    return 0;
}
