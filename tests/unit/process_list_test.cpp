/*
 * Runs BuildProcessList over a fake process table that records which pids are opened, counts
 * handles still open and can be told to fail. The tests compare the resulting names, the pids
 * opened and the handle count, which has to be back at zero after a normal walk and after an
 * exception alike. A list passed in is expected to keep its items when no snapshot can be taken.
 */
#include <gtest/gtest.h>

#include <new>

#include "fakes/fake_process_table.h"
#include "supervision/process_list.h"

namespace {

using fakes::FakeProcess;
using fakes::FakeProcessTable;
using supervision::ProcessList;

std::vector<std::string> Names(const ProcessList& list) {
  std::vector<std::string> names;
  for (const auto& item : list) names.push_back(item.name);
  return names;
}

TEST(ProcessListTest, NamesFollowTheFallbacks) {
  FakeProcessTable table;
  table.processes = {
      {0, "[System Process]", std::string("C:\\never.exe"), true},
      fakes::Running(4, "C:\\Apps\\panel.exe"),
      fakes::Running(8, "C:\\Apps\\panel.exe"),                 // second instance
      {12, "locked.exe", std::string("C:\\x\\locked.exe"), false},  // cannot be opened
      {16, "blank.exe", std::nullopt, true},                     // path unreadable
      {20, "", std::nullopt, false, false, true},                // ended since the walk
  };
  ProcessList list;
  supervision::BuildProcessList(table, list);
  // Six processes give five items. Pid 0 gets a fixed name although its row has a path, two
  // instances of one path stay two items, and locked.exe falls back to its table name because it
  // cannot be opened.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"System Idle Process", "C:\\Apps\\panel.exe",
                                                    "C:\\Apps\\panel.exe", "locked.exe", ""}));
  EXPECT_EQ(list[3].pid, 12u);
  EXPECT_EQ(table.opened, (std::vector<std::uint32_t>{4, 8, 12, 16, 20}));  // pid 0 is never opened
  EXPECT_EQ(table.openHandles, 0);
}

// The list starts with one item, so a list that was cleared can be told from one left untouched.
TEST(ProcessListTest, NoSnapshotLeavesTheListAsItWas) {
  FakeProcessTable table;
  table.processes = {fakes::Running(4, "C:\\a.exe")};
  table.snapshotFails = true;
  ProcessList list{{"kept", 1}};
  supervision::BuildProcessList(table, list);
  EXPECT_EQ(Names(list), std::vector<std::string>{"kept"});
}

TEST(ProcessListTest, AnErrorMidwayClosesEveryHandleAndKeepsEarlierItems) {
  // The second path read fails (inside the second process), or the second
  // step to the next process does.
  for (auto [failing, nth] : {std::pair<const char*, int>{"ReadImagePath", 2}, {"Next", 2}}) {
    // Table and counter are made anew in each round, so the count of calls starts at zero for both
    // failures.
    FakeProcessTable table;
    table.processes = {fakes::Running(4, "C:\\a.exe"), fakes::Running(8, "C:\\b.exe")};
    int calls = 0;
    table.fault = [&](const std::string& call) {
      // The name is compared first, so only calls of the failing kind are counted. With nth at 2
      // the first such call passes, and a.exe is already in the list when the exception comes.
      if (call == failing && ++calls == nth) throw std::bad_alloc();
    };
    ProcessList list;
    EXPECT_THROW(supervision::BuildProcessList(table, list), std::bad_alloc) << failing;
    EXPECT_EQ(table.openHandles, 0) << failing;
    EXPECT_EQ(Names(list), std::vector<std::string>{"C:\\a.exe"}) << failing;
  }
}

}  // namespace
