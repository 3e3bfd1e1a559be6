// A process tree read from the top down through the children lists: who
// counts (a child of a listed parent, started no earlier than it), how deep,
// and what a kernel without children lists gives. A /proc of the test's
// own, since a pid given to another process between two reads cannot be
// brought about on purpose; the keeper's tests read the real one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/follow/process_children.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::DescendantsByChildren;
using platform::posix::ProcessMark;

struct FakeProcess {
  pid_t pid;
  pid_t parent;
  unsigned long long startTime;
  char state;
  // Children by thread (one list per thread); the main thread's first.
  std::vector<std::pair<pid_t, std::string>> childrenOf;
};

// A /proc with the processes' stat lines and their threads' children lists.
void Lay(const posix_test::TempDir& proc, const std::vector<FakeProcess>& processes) {
  for (const FakeProcess& p : processes) {
    const std::string folder = std::to_string(p.pid);
    std::filesystem::create_directories(proc.File(folder + "/task/" + folder));
    std::string stat = folder + " (app) " + p.state + " " + std::to_string(p.parent);
    for (int field = 2; field < 19; ++field) {
      stat += " " + std::to_string(field == 17 ? p.childrenOf.size() : 0);  // 17: the threads
    }
    proc.Write(folder + "/stat", stat + " " + std::to_string(p.startTime) + " 0 0\n");
    for (const auto& [tid, children] : p.childrenOf) {
      std::filesystem::create_directories(proc.File(folder + "/task/" + std::to_string(tid)));
      proc.Write(folder + "/task/" + std::to_string(tid) + "/children", children);
    }
  }
}

std::vector<pid_t> Pids(const std::vector<ProcessMark>& marks) {
  std::vector<pid_t> pids;
  for (const ProcessMark& mark : marks) pids.push_back(mark.pid);
  return pids;
}

TEST(ProcessChildrenTest, FollowsTheChildrenListsDownAndLeavesOutWhatIsNotAChildOfItsLister) {
  posix_test::TempDir proc;
  Lay(proc, {
                // The root; thread 13 started 14.
                {10, 1, 100, 'S', {{10, "11 12 15 16 "}, {13, "14 "}}},
                {11, 10, 150, 'S', {{11, "20 "}}},
                {20, 11, 200, 'S', {{20, "21"}}},
                {21, 20, 210, 'S', {{21, ""}}},
                {14, 10, 160, 'S', {{14, ""}}},
                // Listed by 10, but now another's: its pid was given away.
                {12, 99, 170, 'S', {{12, "30 "}}},
                {30, 12, 180, 'S', {{30, ""}}},
                // Listed by 10, but started before it: not the one listed.
                {15, 10, 50, 'S', {{15, ""}}},
                // Ended, waiting to be reaped.
                {16, 10, 190, 'Z', {{16, ""}}},
            });
  const struct {
    const char* name;
    ProcessMark root;
    int generations;
    std::vector<pid_t> found;
  } kCases[] = {
      {"whole tree", {10, 100}, 63, {11, 14, 20, 21}},
      {"two generations", {10, 100}, 2, {11, 14, 20}},
      {"children only", {10, 100}, 1, {11, 14}},
      {"a later process with the root's pid", {10, 99}, 63, {}},
      {"no such root", {77, 100}, 63, {}},
  };
  for (const auto& c : kCases) {
    const auto found = DescendantsByChildren(proc.Path(), c.root, c.generations);
    ASSERT_TRUE(found.has_value()) << c.name;
    EXPECT_EQ(Pids(*found), c.found) << c.name;
  }
}

TEST(ProcessChildrenTest, AKernelWithoutChildrenListsSaysSo) {
  posix_test::TempDir proc;
  Lay(proc, {{10, 1, 100, 'S', {}}});
  EXPECT_FALSE(DescendantsByChildren(proc.Path(), {10, 100}, 63).has_value());
}

}  // namespace
