// The benchmarks of the library's hot paths, each against its floor in the
// same run. Loads wintab32.dll by full path (the one next to this program, or
// WTBENCH_DLL) and starts its own worker processes.
//
//   wtbench.exe [--smoke] [put] [packets] [latency] [sustained] [contention] [handoff] [logging] [memory]
// Without names every benchmark runs. Prints a Markdown table and notes.
// --smoke measures few rounds: the table then only shows that each runs.
#include "BenchSupport.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>

using namespace bench;

namespace {

// The settings every benchmark process loads with: log and counters off, no
// stroke algorithm (the pass-through).
const char* baseSettings = "[log]\r\non=no\r\n[performance]\r\non=no\r\n";

int worker(int argc, wchar_t** argv) {
    std::wstring mode = argv[1];
    auto arg = [&](int i, long fallback) { return argc > i ? std::wcstol(argv[i], nullptr, 0) : fallback; };
    // Before the library is loaded: it measures that load.
    if (mode == L"worker-memory" && argc > 3) return memoryWorker(static_cast<int>(arg(2, 0)), argv[3]);
    Library& lib = Library::load();
    if (mode == L"worker-app")
        return appWorker(lib, static_cast<int>(arg(2, 0)), arg(3, 1) != 0, static_cast<UINT>(arg(4, fullLayout)),
                         arg(5, 1) != 0);
    if (mode == L"worker-waiter") return waiterWorker(lib);
    if (mode == L"worker-putter") return putterWorker(lib, static_cast<int>(arg(2, 0)));
    std::fprintf(stderr, "wtbench: unknown mode\n");
    return 64;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc > 1 && std::wcsncmp(argv[1], L"worker-", 7) == 0) return worker(argc, argv);

    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<const wchar_t*> names;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--smoke") == 0)
            smokeRun() = true;
        else
            names.push_back(argv[i]);
    }
    control();  // the block exists before any worker starts
    SettingsOverride settings(baseSettings);
    Library& lib = Library::load();
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(lib.module, loaded, MAX_PATH);
    note("library: %ls", loaded);

    const std::pair<const wchar_t*, std::function<std::vector<Row>(Library&)>> benches[] = {
        {L"put", benchPut},         {L"packets", benchPacketsGet},       {L"latency", benchLatency},
        {L"sustained", benchSustained}, {L"contention", benchContention}, {L"handoff", benchLockHandoff},
        {L"logging", benchLogging},     {L"memory", benchMemory},
    };
    std::vector<Row> rows;
    for (const auto& [name, run] : benches) {
        bool chosen = names.empty();
        for (const wchar_t* n : names) chosen = chosen || std::wcscmp(n, name) == 0;
        if (!chosen) continue;
        for (Row& row : run(lib)) {
            std::fprintf(stderr, "  -> %s: %s | %s | %s\n", row.path.c_str(), row.library.c_str(), row.floor.c_str(),
                         row.ratio.c_str());
            rows.push_back(row);
        }
    }
    settings.restore();

    std::printf("| path | library | floor (same run) | ratio | spread | goal | result |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", r.path.c_str(), r.library.c_str(), r.floor.c_str(),
                    r.ratio.c_str(), r.spread.c_str(), r.goal.c_str(), r.verdict.c_str());
    std::printf("\nTimes are medians with the 10th–90th percentile in brackets, unless p50/p99 is named; the "
                "ratio is the median of the ratios of the rounds measured side by side (a p99's is the ratio of the "
                "two p99s), and the spread their 10th–90th percentile.\n\nNotes:\n\n");
    for (const std::string& n : notes()) std::printf("- %s\n", n.c_str());
    std::fflush(stdout);
    lib.driver.uninit();
    return 0;
}
