// The SDK's wintab.h against the library's own Wintab definitions: every
// constant both define has one value, and the context and axis records have
// the same fields at the same offsets, in this build's width.
#include "wintab.h"
#include "sdk/WintabSharedNames.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

const int64_t facts[] = {WT_SHARED_FACTS
                         _WT_PACKET(0), _WT_CTXOPEN(0), _WT_CTXCLOSE(0), _WT_CTXUPDATE(0),
                         _WT_CTXOVERLAP(0), _WT_PROXIMITY(0), _WT_INFOCHANGE(0), _WT_CSRCHANGE(0)};

// What each entry of the facts is, for the message of a mismatch.
std::vector<std::string> factNames() {
    std::vector<std::string> names;
#define WT_NAME(name) names.push_back(#name);
#define WT_FIELD_NAMES(record) [&](const char* field) { \
        names.push_back(std::string(record) + "." + field + " offset"); \
        names.push_back(std::string(record) + "." + field + " size"); }
    WT_SHARED_CONSTANTS(WT_NAME)
    for (const char* record : {"LOGCONTEXTA", "LOGCONTEXTW"}) {
        auto add = WT_FIELD_NAMES(record);
#define WT_ADD(field) add(#field);
        WT_LOGCONTEXT_FIELD_NAMES(WT_ADD)
    }
    auto add = WT_FIELD_NAMES("AXIS");
    WT_AXIS_FIELD_NAMES(WT_ADD)
    for (const char* name : {"sizeof LOGCONTEXTA", "sizeof LOGCONTEXTW", "sizeof AXIS", "WT_PACKET", "WT_CTXOPEN",
                             "WT_CTXCLOSE", "WT_CTXUPDATE", "WT_CTXOVERLAP", "WT_PROXIMITY", "WT_INFOCHANGE",
                             "WT_CSRCHANGE"})
        names.push_back(name);
    return names;
}

} // namespace

TEST(SdkWintabHeader, AgreesWithTheLibrarysDefinitions) {
    const WT::WintabFacts library = WT::libraryWintabFacts();
    const std::vector<std::string> names = factNames();
    ASSERT_EQ(library.count, sizeof facts / sizeof facts[0]);
    ASSERT_EQ(names.size(), library.count);
    for (uint32_t i = 0; i < library.count; ++i) EXPECT_EQ(facts[i], library.values[i]) << names[i];
}
