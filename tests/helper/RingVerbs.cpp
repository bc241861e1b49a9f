// Verbs that put packets into the shared ring from a second process.
#include "contexts/CtxManager.h"
#include "delivery/PacketBuilder.h"
#include "helper/Verbs.h"
#include "shared/LoopArray.h"
#include "support/RingCheck.h"
#include "support/TestRegion.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using namespace WT;
using Args = HelperArgs;

// The record packets are stored for: the table's record with that handle,
// else a private one that maps nothing.
ContextRecord* writerContext(uint32_t handle, ContextRecord& fallback) {
    if (handle != 0)
        if (ContextRecord* record = ctxManager.getContext(handle)) return record;
    fallback = ContextRecord{};
    fallback.handle = ringCheckContext;
    fallback.realCursor = 1;
    return &fallback;
}

// ring-stress [<handle>]: puts packets as fast as it can until the test
// region's first word is set, each carrying the serial it expects and a check
// (see RingCheck.h), then reports "done <count> <serials that differed from
// the expected one>".
int ringStress(const Args& args) {
    TestRegion stop;
    if (!stop.mapped()) return 2;
    ContextRecord fallback;
    ContextRecord* context = writerContext(static_cast<uint32_t>(number(args, 0, 0)), fallback);
    say("putting");
    unsigned long count = 0, differed = 0;
    while (stop->words[0] == 0) {
        // One writer: without a clear, the next serial is the counter's value.
        uint32_t expected = loopArray.region()->writeCounter;
        PenReport report = ringCheckReport(expected, static_cast<uint32_t>(++count));
        if (putPacket(loopArray, *context, report, 1) != expected) ++differed;
    }
    say("done %lu %lu", count, differed);
    return 0;
}

// ring-writer [<handle>]: puts on command. "put <n> [<cursor>]" stores n
// packets of the check pattern and answers "put <first> <last>"; "clear"
// empties the ring and answers "cleared"; "quit" ends.
int ringWriter(const Args& args) {
    ContextRecord fallback;
    ContextRecord* context = writerContext(static_cast<uint32_t>(number(args, 0, 0)), fallback);
    say("writer %u", context->handle);
    std::string line;
    uint32_t k = 0;
    while (readCommand(line)) {
        unsigned long n = 0, cursor = 1;
        if (std::sscanf(line.c_str(), "put %lu %lu", &n, &cursor) >= 1) {
            uint32_t first = 0, last = 0;
            for (unsigned long i = 0; i < n; ++i) {
                uint32_t expected = loopArray.region()->writeCounter;
                last = putPacket(loopArray, *context, ringCheckReport(expected, ++k), static_cast<uint32_t>(cursor));
                if (i == 0) first = last;
            }
            say("put %u %u", first, last);
        } else if (line == "clear") {
            loopArray.clear();
            say("cleared");
        } else if (line.rfind("quit", 0) == 0) {
            break;
        }
    }
    return 0;
}

const VerbRegistration ringStressVerb(L"ring-stress", ringStress);
const VerbRegistration ringWriterVerb(L"ring-writer", ringWriter);

} // namespace
