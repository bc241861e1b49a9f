// Joins what the driver simulator sent (its --sent file) with what the probe
// received (its CSV) by packet serial: how many packets arrived, which were
// lost, and how long each took from the put to its receipt.
#include "common/Counted.h"
#include "common/LineReader.h"
#include "common/Options.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace {

// The file formats named here are checked by column name only: readSent and readReceived list the
// columns they need, and further columns do no harm.
const wchar_t usage[] =
    L"usage: wtsummary.exe --sent FILE --received FILE\n"
    L"  --sent FILE       what wtdrivesim.exe --sent wrote\n"
    L"  --received FILE   what wtprobe.exe record --csv wrote\n"
    L"Exit code 0 when every packet sent arrived, 1 when some did not, 2 for bad input.\n";

// A longer data line is reported and skipped; a longer header line makes the whole file unusable.
constexpr size_t maxLineLength = 1024;
constexpr size_t problemsShown = 20;

// One object serves both input files, so the limit on printed messages covers the two together.
// The count goes on past the limit, and anything but zero makes the exit code 2.
class Problems {
public:
    void at(const std::wstring& file, size_t line, const std::string& why) {
        if (++count_ <= problemsShown) std::fwprintf(stderr, L"%ls:%zu: %hs\n", file.c_str(), line, why.c_str());
    }
    size_t count() const { return count_; }

private:
    size_t count_ = 0;
};

// Empty fields are kept: "a,,b" gives three fields, "a," gives two, and an empty line gives one.
// Quotes have no meaning, so a quoted comma still splits.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = line.find(',', start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

// Accepts only digits, up to and including `high`, and leaves `value` alone on failure. `high`
// must be at least 9, or high - digit would wrap.
bool unsignedNumber(const std::string& text, uint64_t high, uint64_t& value) {
    // 20 digits are enough for the largest 64-bit value; leading zeros count towards the length.
    if (text.empty() || text.size() > 20) return false;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before the multiplication, so n can neither pass `high` nor overflow. With high
        // 1000000, "1000001" reaches n=100000 and digit 1: 999999 / 10 is 99999, less than n, so
        // it is refused, while "1000000" compares with 100000 and passes.
        if (n > (high - digit) / 10) return false;
        n = n * 10 + digit;
    }
    value = n;
    return true;
}

// The columns of a CSV by the names in its header line.
class Columns {
public:
    // Column order is free. When a name stands twice in the header, the first one counts.
    bool read(const std::string& header, const std::vector<const char*>& needed, std::string& why) {
        std::vector<std::string> names = split(header);
        for (const char* name : needed) {
            auto it = std::find(names.begin(), names.end(), name);
            if (it == names.end()) {
                why = std::string("the header line lacks the column ") + name;
                return false;
            }
            index_[name] = static_cast<size_t>(it - names.begin());
        }
        // Counts every column of the header, not just the needed ones, because a data line must
        // have them all.
        count_ = names.size();
        return true;
    }
    size_t count() const { return count_; }
    // `fields` must have count() entries, which readCsv checks beforehand, and `name` must be one
    // of the needed columns, since at() throws for any other.
    const std::string& of(const std::vector<std::string>& fields, const char* name) const {
        return fields[index_.at(name)];
    }

private:
    std::map<std::string, size_t> index_;
    size_t count_ = 0;
};

// Totals over the accepted lines only. A serial listed twice counts twice in `packets` but has one
// entry in the map.
struct Sent {
    size_t reports = 0;
    size_t packets = 0;
    size_t calls = 0;
    std::map<uint32_t, uint64_t> sentUs;  // by serial
};

struct Received {
    size_t packets = 0;
    std::map<uint32_t, uint64_t> receivedUs;  // by serial
    // Receipts whose serial was already in the map; `packets` includes them.
    size_t repeated = 0;
};

// Calls every line's handler with its fields; false when the file cannot be
// opened or its header is wrong.
template <class Handle>
bool readCsv(const std::wstring& path, const std::vector<const char*>& needed, Problems& problems, Handle handle) {
    errno = 0;
    WT::LineReader reader(path, maxLineLength);
    if (!reader.open()) {
        std::fwprintf(stderr, L"cannot read %ls: %hs\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string line;
    bool tooLong = false;
    Columns columns;
    std::string why;
    if (!reader.next(line, tooLong)) {
        std::fwprintf(stderr, L"%ls: the file is empty\n", path.c_str());
        return false;
    }
    if (tooLong || !columns.read(line, needed, why)) {
        std::fwprintf(stderr, L"%ls:1: %hs\n", path.c_str(), tooLong ? "the header line is too long" : why.c_str());
        return false;
    }
    while (reader.next(line, tooLong)) {
        if (tooLong) {
            problems.at(path, reader.number(), "line longer than " + std::to_string(maxLineLength) + " characters");
            continue;
        }
        if (line.empty()) continue;
        std::vector<std::string> fields = split(line);
        if (fields.size() != columns.count()) {
            problems.at(path, reader.number(),
                        "expected " + WT::counted(columns.count(), "field") + ", found " + std::to_string(fields.size()));
            continue;
        }
        why.clear();
        if (!handle(columns, fields, why)) problems.at(path, reader.number(), why);
    }
    return true;
}

bool readSent(const std::wstring& path, Sent& sent, Problems& problems) {
    return readCsv(path, {"serial", "stored", "sent_us", "kind"}, problems,
                   [&](const Columns& c, const std::vector<std::string>& f, std::string& why) {
                       uint64_t serial = 0, stored = 0, us = 0;
                       const std::string& kind = c.of(f, "kind");
                       if (kind != "report" && kind != "timeout") {
                           why = "kind is neither report nor timeout: \"" + kind + "\"";
                           return false;
                       }
                       // The limit on `stored` also bounds the loop below, which runs once per
                       // packet.
                       if (!unsignedNumber(c.of(f, "stored"), 1000000, stored) ||
                           !unsignedNumber(c.of(f, "sent_us"), UINT64_MAX, us)) {
                           why = "stored or sent_us is not a number";
                           return false;
                       }
                       // With nothing stored there is no serial to read, so the column may then
                       // hold anything.
                       if (stored > 0 && !unsignedNumber(c.of(f, "serial"), UINT32_MAX, serial)) {
                           why = "serial is not a number";
                           return false;
                       }
                       // Counting starts after the last check, so a refused line leaves no trace
                       // in the totals.
                       ++sent.calls;
                       sent.reports += kind == "report";
                       for (uint64_t i = 0; i < stored; ++i) {
                           // The line names the last serial of the call, and the others lie just
                           // before it: serial 7 with stored 3 gives 7, 6 and 5, all with the same
                           // time. The cast wraps below zero, so serial 1 with stored 3 gives 1, 0
                           // and 4294967295.
                           sent.sentUs[static_cast<uint32_t>(serial - i)] = us;
                           ++sent.packets;
                       }
                       return true;
                   });
}

bool readReceived(const std::wstring& path, Received& received, Problems& problems) {
    return readCsv(path, {"event", "serial", "received_us"}, problems,
                   [&](const Columns& c, const std::vector<std::string>& f, std::string& why) {
                       // Other events are passed over before their numbers are read, so they may
                       // leave those columns blank without being a problem.
                       if (c.of(f, "event") != "packet") return true;
                       uint64_t serial = 0, us = 0;
                       if (!unsignedNumber(c.of(f, "serial"), UINT32_MAX, serial) ||
                           !unsignedNumber(c.of(f, "received_us"), UINT64_MAX, us)) {
                           why = "serial or received_us is not a number";
                           return false;
                       }
                       ++received.packets;
                       // emplace does not replace an entry, so the first receipt sets the latency
                       // and later ones are just counted.
                       if (!received.receivedUs.emplace(static_cast<uint32_t>(serial), us).second) ++received.repeated;
                       return true;
                   });
}

// Nearest rank of a sorted list.
double percentile(const std::vector<int64_t>& sorted, double p) {
    // Three values at p50 give ceil(1.5) = 2, the middle one; at p99 ceil(2.97) = 3, the last. The
    // list must not be empty, which printSummary checks.
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    // Ranks start at 1; the max keeps a p of 0 from reaching before the first element. The
    // division turns microseconds into milliseconds.
    return static_cast<double>(sorted[std::max<size_t>(rank, 1) - 1]) / 1000.0;
}

// Each sent packet matched with its receipt.
struct Matched {
    std::vector<int64_t> latencies;  // sorted
    // In ascending order of serial, because match() walks a map; after a wrap this is not the
    // order of sending.
    std::vector<uint32_t> lost;
    // Latencies below zero. They stay in `latencies` and so take part in the percentiles.
    size_t early = 0;
    size_t unknown = 0;  // received, but not in the sent file
};

Matched match(const Sent& sent, const Received& received) {
    Matched m;
    for (const auto& [serial, sentUs] : sent.sentUs) {
        auto it = received.receivedUs.find(serial);
        if (it == received.receivedUs.end()) {
            m.lost.push_back(serial);
            continue;
        }
        // The unsigned difference wraps when the receipt is the earlier one, and the cast brings
        // back the sign: put at 1500 and received at 1200 gives -300.
        int64_t latency = static_cast<int64_t>(it->second - sentUs);
        m.early += latency < 0;
        m.latencies.push_back(latency);
    }
    // Each latency belongs to a different received serial, so this cannot go below zero: 10
    // distinct serials with 8 matched leave 2.
    m.unknown = received.receivedUs.size() - m.latencies.size();
    std::sort(m.latencies.begin(), m.latencies.end());
    return m;
}

void printSummary(const Sent& sent, const Received& received, const Matched& m) {
    // `received` includes repeated and unlisted packets, so received plus lost need not equal
    // packets.
    std::printf("summary: reports=%zu packets=%zu received=%zu lost=%zu", sent.reports, sent.packets, received.packets,
                m.lost.size());
    if (m.latencies.empty())
        std::printf(" latency p50=none p99=none\n");
    else
        std::printf(" latency p50=%.3f ms p99=%.3f ms\n", percentile(m.latencies, 50), percentile(m.latencies, 99));
    if (!m.lost.empty()) {
        std::printf("lost serials:");
        for (size_t i = 0; i < m.lost.size() && i < 20; ++i) std::printf(" %u", m.lost[i]);
        std::printf(m.lost.size() > 20 ? " ...\n" : "\n");
    }
    if (m.unknown) std::printf("note: %zu packets received that the sent file does not list\n", m.unknown);
    if (received.repeated) std::printf("note: %zu serials received more than once\n", received.repeated);
    if (m.early) std::printf("note: %zu packets received before they were put: the clocks are not shared\n", m.early);
    std::fflush(stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    WT::Options options(argc, argv, {L"help"}, {L"sent", L"received"});
    if (options.has(L"help")) {
        std::fwprintf(stdout, L"%ls", usage);
        return 0;
    }
    if (!options.has(L"sent") || !options.has(L"received")) options.fail(L"give --sent and --received");
    if (!options.words().empty()) options.fail(L"unexpected argument " + options.words().front());
    if (!options.ok()) {
        std::fwprintf(stderr, L"wtsummary: %ls\n%ls", options.error().c_str(), usage);
        return 2;
    }
    Problems problems;
    Sent sent;
    Received received;
    // The received file is not opened when the sent file cannot be used.
    if (!readSent(options.text(L"sent"), sent, problems) || !readReceived(options.text(L"received"), received, problems))
        return 2;
    if (problems.count() > problemsShown)
        std::fprintf(stderr, "%zu more bad lines not shown\n", problems.count() - problemsShown);
    // Only a note: match() then counts every received serial as unknown, which keeps the exit code
    // from being 0.
    if (sent.calls > 0 && sent.packets == 0 && sent.reports > 0 && received.packets > 0)
        std::fprintf(stderr, "note: the sent file holds no serials (the simulator could not see the packet ring)\n");
    const Matched m = match(sent, received);
    printSummary(sent, received, m);
    // The summary of the good lines is already printed, but bad lines outrank its outcome in the
    // exit code.
    if (problems.count()) return 2;
    // At least one packet must have been received, so two files with nothing but headers give 1
    // and not success.
    return received.packets > 0 && m.lost.empty() && m.unknown == 0 && received.repeated == 0 ? 0 : 1;
}
