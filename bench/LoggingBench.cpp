// A put in a driver process whose settings switch the log on at debug level
// into a file, against one with the log off.
#include "BenchSupport.h"

#include "frame/UniqueHandle.h"

#include <memory>

namespace bench {

namespace {

// The search and the delete in takeLogFiles spell this folder out again as wide strings, so all of
// them must change together.
const char* logFolder = "C:\\Vorna Tablet\\";

// Total size of the bench's log files, which are then removed.
unsigned long long takeLogFiles(int& files) {
    unsigned long long total = 0;
    files = 0;
    WIN32_FIND_DATAW found;
    WT::UniqueFindHandle search(FindFirstFileW(L"C:\\Vorna Tablet\\bench_log_*", &found));
    if (!search) return 0;
    do {
        ++files;
        total += (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        DeleteFileW((std::wstring(L"C:\\Vorna Tablet\\") + found.cFileName).c_str());
    } while (FindNextFileW(search.get(), &found));
    return total;
}

} // namespace

std::vector<Row> benchLogging(Library&) {
    note("logging: put with the log at debug level to a file, against the log off");
    resetControl();
    Control& c = control();
    int stale = 0;
    // Files left by an earlier run would be counted in this run's bytes and could hide that no log
    // was written.
    takeLogFiles(stale);
    c.role[2] = roleDrain;
    // Index 2, because the two putters signal in ready[0] and ready[1].
    Worker app(L"worker-app 2 1 16383 1");
    if (!waitFlag(c.ready[2]) || c.ready[2] < 0) {
        note("logging: the application did not open its context");
        return {};
    }
    std::unique_ptr<Worker> logging, quiet;
    {
        // The putter reads the settings as it loads, so the override must last until ready[0] is
        // set and be gone before the quiet driver starts. format turns %%pid%% into %pid%, and the
        // start of the file name must match the pattern takeLogFiles searches for.
        SettingsOverride settings(format("[log]\r\non=yes\r\nods=no\r\nfile=yes\r\nlevel=debug\r\n"
                                         "file_path=%sbench_log_%%pid%%.log\r\n[performance]\r\non=no\r\n",
                                         logFolder));
        logging = std::make_unique<Worker>(L"worker-putter 0");
        if (!waitFlag(c.ready[0])) note("logging: the logging driver did not start");
    }
    quiet = std::make_unique<Worker>(L"worker-putter 1");
    if (!waitFlag(c.ready[1])) note("logging: the quiet driver did not start");

    std::vector<double> on, off;
    for (LONG round = 1; round <= 16; ++round) {
        // One driver at a time: the ring has a single writer.
        for (int which : {0, 1}) {
            // Odd rounds run the logging driver first, even rounds the quiet one, so a drift in
            // machine speed does not favour one side.
            const int index = round % 2 ? which : 1 - which;
            // Rounds count from 1: the putter starts with done at 0 and would take a go of 0 for
            // nothing new.
            InterlockedExchange(&c.putGo[index], round);
            while (c.putDone[index] != round) Sleep(1);
            (index == 0 ? on : off).push_back(seconds(c.putTicks[index]) / static_cast<double>(c.putCount[index]));
        }
    }
    c.quit = 1;
    logging->wait(10000);
    quiet->wait(10000);
    app.wait(10000);
    int files = 0;
    // Taken after waiting for both drivers, as a running one could still add to its log.
    const unsigned long long bytes = takeLogFiles(files);
    Stats l = statsOf(on), q = statsOf(off);
    if (bytes == 0)
        note("logging: the debug-level settings produced no log file: this build does not set up the file log "
             "from the settings, so both drivers ran with the log off");
    else
        note("logging: %d log file(s), %llu bytes written", files, bytes);
    return {{"put, log at debug level to a file", microseconds(l), microseconds(q), format("%.2f×", pairedRatio(on, off)),
             ratioSpread(on, off), "(report)", bytes ? "—" : "log not set up"}};
}

} // namespace bench
