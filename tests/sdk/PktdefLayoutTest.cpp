// pktdef.h against the library: for every PACKETDATA value the record it
// declares has the size and field offsets of the packet the library writes
// (the generated cases compile pktdef.h for each value in this build's width).
#include "delivery/PacketConversion.h"
#include "sdk/PktdefCases.h"
#include "support/PacketRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace WT;

namespace {

// The slot word each field starts at, and its words.
constexpr uint32_t firstWordOfField[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15};
constexpr uint32_t wordsOfField(uint32_t field) { return field >= 12 ? 3 : 1; }

// What is wrong with one case, or empty: the library's copy of a numbered
// slot must hold each field's words at the case's offset, and be as long as
// the case's record.
std::string layoutFault(const PktdefCase& c, const PacketSlot& slot) {
    unsigned char packet[128];
    std::memset(packet, 0xEE, sizeof packet);
    const auto written = static_cast<uint32_t>(copyWTPACKET(c.pktData, packet, slot) - packet);
    std::ostringstream fault;
    if (written != c.size) fault << " size " << c.size << ", the library writes " << written << ";";
    for (uint32_t field = 0; field < 14; ++field) {
        const bool wanted = (c.pktData >> field) & 1u;
        const int32_t at = c.offset[field];
        if (!wanted || at < 0) {
            if (wanted != (at >= 0)) fault << " field " << field << (wanted ? " missing;" : " not asked for;");
            continue;
        }
        if (field == 0) {
            uint64_t handle = 0;
            std::memcpy(&handle, packet + at, sizeof(HCTX));
            if (handle != 0xA0000000u) fault << " pkContext at " << at << " reads " << std::hex << handle << std::dec << ";";
            continue;
        }
        for (uint32_t w = 0; w < wordsOfField(field); ++w) {
            uint32_t word = 0;
            std::memcpy(&word, packet + at + 4 * w, 4);
            if (word != 0xA0000000u + firstWordOfField[field] + w)
                fault << " field " << field << " word " << w << " at " << at + 4 * w << ";";
        }
    }
    return fault.str();
}

} // namespace

TEST(PktdefLayout, EveryPacketDataGivesTheRecordTheLibraryWrites) {
    const PacketSlot slot = numberedSlot();
    uint32_t seen = 0, faults = 0;
    std::ostringstream first;
    for (uint32_t k = 0; k < pktdefChunkCount; ++k) {
        for (uint32_t i = 0; i < pktdefChunks[k]->count; ++i) {
            const PktdefCase& c = pktdefChunks[k]->cases[i];
            ASSERT_EQ(c.pktData, seen + 1) << "the cases run from 1 to 0x3FFF, each once";
            ++seen;
            const std::string fault = layoutFault(c, slot);
            if (fault.empty()) continue;
            if (++faults <= 10) first << "PACKETDATA 0x" << std::hex << c.pktData << std::dec << ":" << fault << "\n";
        }
    }
    EXPECT_EQ(seen, 0x3FFFu);
    EXPECT_EQ(faults, 0u) << first.str();
}
