#include "frame/UniqueHandle.h"
#include "shared/ProcessMarker.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace WT;

namespace {

unsigned long idIn(const std::string& line) { return line.empty() ? 0 : std::stoul(line.substr(line.find(' ') + 1)); }

} // namespace

// The marker follows the library: a process holds it from the load of the
// real DLL to its unload, and not before, and the id of an ended process
// names no process of ours.
TEST(ProcessMarker, PresenceFollowsTheLoadedLibrary) {
    EXPECT_EQ(libraryPresence(GetCurrentProcessId()), LibraryPresence::loaded);
    ChildProcess child(L"wtloader.exe", {L"stay"});
    ASSERT_TRUE(child.started());
    const unsigned long id = idIn(child.waitFor("pid"));
    ASSERT_EQ(id, child.id());
    EXPECT_EQ(libraryPresence(id), LibraryPresence::absent);
    child.writeLine("load");
    ASSERT_EQ(child.waitFor("loaded"), "loaded");
    EXPECT_EQ(libraryPresence(id), LibraryPresence::loaded);
    child.writeLine("unload");
    ASSERT_EQ(child.waitFor("unloaded"), "unloaded");
    EXPECT_EQ(libraryPresence(id), LibraryPresence::absent);
    child.writeLine("quit");
    EXPECT_EQ(child.wait(), 0u);
    EXPECT_EQ(libraryPresence(id), LibraryPresence::gone);
    EXPECT_EQ(libraryPresence(0), LibraryPresence::gone);
}

// The name carries the creation time, so a marker of an earlier process with
// the same id says nothing of the present one.
TEST(ProcessMarker, NameTellsProcessesWithOneIdApart) {
    const uint32_t id = GetCurrentProcessId();
    const uint64_t created = processCreationTime(id);
    ASSERT_NE(created, 0u);
    EXPECT_NE(processMarkerName(id, created), processMarkerName(id, created - 1));
    EXPECT_NE(processMarkerName(id, created), processMarkerName(id + 4, created));
    UniqueHandle own(OpenEventW(SYNCHRONIZE, FALSE, processMarkerName(id, created).c_str()));
    EXPECT_TRUE(own);
}
