// The private memory a process gains by loading the library: the stripped
// DLL, as it ships, and the unstripped build, whose debug sections are inside
// the image, against a DLL with nothing in it. Each load in a fresh process.
#include "BenchSupport.h"

#include <psapi.h>

namespace bench {

namespace {

// The process's private commit: PrivateUsage on Windows; Wine reports that
// as 0 and keeps the same figure as PagefileUsage.
unsigned long long privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return 0;
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

struct Variant {
    const char* name;
    std::wstring path;
};

} // namespace

int memoryWorker(int index, const std::wstring& path) {
    Control& c = control();
    const unsigned long long before = privateBytes();
    HMODULE module = LoadLibraryW(path.c_str());
    const unsigned long long after = privateBytes();
    c.memory[index] = module ? static_cast<LONG64>(after - before) : -1;
    InterlockedExchange(&c.ready[index], module ? 1 : -1);
    return 0;
}

std::vector<Row> benchMemory(Library& lib) {
    note("memory: private memory a fresh process gains by loading the DLL, against a DLL with nothing in it");
    resetControl();
    Control& c = control();
    const Variant variants[] = {
        {"stripped as `tools/package.sh` ships it", programFolder() + L"stripped\\wintab32.dll"},
        {"unstripped RelWithDebInfo build", lib.path},
        {"empty DLL", programFolder() + L"wtbench_empty.dll"}};
    constexpr int rounds = 7;
    std::vector<double> gained[3];
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            const int v = (round + k) % 3;
            c.ready[v] = 0;
            Worker worker(L"worker-memory " + std::to_wstring(v) + L" \"" + variants[v].path + L"\"");
            if (!waitFlag(c.ready[v]) || c.ready[v] < 0) {
                note("memory: %ls did not load", variants[v].path.c_str());
                return {};
            }
            gained[v].push_back(static_cast<double>(c.memory[v]));
        }
    }
    const Stats floor = statsOf(gained[2]);
    std::vector<Row> rows;
    for (int v = 0; v < 2; ++v) {
        const Stats s = statsOf(gained[v]);
        rows.push_back({format("private memory gained by loading the DLL, %s", variants[v].name),
                        format("%.2f MB [%.2f–%.2f]", s.median / 1e6, s.p10 / 1e6, s.p90 / 1e6),
                        format("%.2f MB [%.2f–%.2f]", floor.median / 1e6, floor.p10 / 1e6, floor.p90 / 1e6),
                        format("%.1f×", pairedRatio(gained[v], gained[2])), ratioSpread(gained[v], gained[2]), "(report)",
                        "—"});
    }
    note("memory: %d fresh processes each, interleaved; the shipped form is this build's DLL stripped as "
         "tools/package.sh strips it (objcopy --strip-all, with a debug link), in stripped\\ next to it",
         rounds);
    return rows;
}

} // namespace bench
