// How the Linux binding says windows would be judged, from what it finds of
// the console, the agent and the X client library.
#include <gtest/gtest.h>

#include "platform/posix/console/x11_window_probe.h"

namespace {

using platform::WhyNoWindowTest;
using platform::WindowTest;
using platform::posix::JudgeX11Testing;
using platform::posix::X11TestingFacts;

// One row of the table. The name also becomes the test's name in gtest, so it must be unique and
// hold only letters, digits and underscores.
struct TestingCase {
  const char* name;
  X11TestingFacts facts;
  WindowTest test;
  WhyNoWindowTest why;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// TestingCase; a failure then shows the row's name and not the raw bytes of the struct.
void PrintTo(const TestingCase& c, std::ostream* os) { *os << c.name; }

// With both defaults these facts lead to NetWmPing. Each argument takes away one condition, so
// X11(false, true) must give NoAgent and X11(true, false) must give NoX11Library.
X11TestingFacts X11(bool agentThere = true, bool libraryLoads = true) {
  return {true, "user", "x11", true, agentThere, libraryLoads};
}

// Agent and library are present here, so neither can be the reason for a None. The class and type
// then make the difference: "user" with "tty" gives NoGraphicalSession, but "user" with "x11"
// gives NobodyAtConsole.
X11TestingFacts Nobody(const char* sessionClass, const char* sessionType) {
  return {false, sessionClass, sessionType, false, true, true};
}

class X11TestingTest : public testing::TestWithParam<TestingCase> {};

TEST_P(X11TestingTest, SaysHowWindowsAreJudged) {
  const platform::WindowTesting testing = JudgeX11Testing(GetParam().facts);
  EXPECT_EQ(testing.test, GetParam().test);
  EXPECT_EQ(testing.why, GetParam().why);
  EXPECT_TRUE(testing.watchdog) << "every Linux launch is offered the watchdog";
}

// WaylandWithoutAgent fixes the order of reasons: agent and library are missing too, yet Wayland
// is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, X11TestingTest,
    testing::Values(
        TestingCase{"X11WithAgentAndLibrary", X11(), WindowTest::NetWmPing, WhyNoWindowTest::None},
        TestingCase{"Wayland", {true, "user", "wayland", true, true, true}, WindowTest::None, WhyNoWindowTest::Wayland},
        TestingCase{"WaylandWithoutAgent", {true, "user", "wayland", false, false, false}, WindowTest::None,
                    WhyNoWindowTest::Wayland},
        TestingCase{"X11WithoutDisplay", {true, "user", "x11", false, true, true}, WindowTest::None,
                    WhyNoWindowTest::NoGraphicalSession},
        TestingCase{"TextConsole", Nobody("user", "tty"), WindowTest::None, WhyNoWindowTest::NoGraphicalSession},
        TestingCase{"LoginScreen", Nobody("greeter", "x11"), WindowTest::None, WhyNoWindowTest::NobodyAtConsole},
        TestingCase{"NoSession", Nobody("", ""), WindowTest::None, WhyNoWindowTest::NobodyAtConsole},
        TestingCase{"InactiveX11Session", Nobody("user", "x11"), WindowTest::None, WhyNoWindowTest::NobodyAtConsole},
        TestingCase{"NoAgent", X11(false, true), WindowTest::None, WhyNoWindowTest::NoAgent},
        TestingCase{"NoLibrary", X11(true, false), WindowTest::None, WhyNoWindowTest::NoX11Library}),
    [](const testing::TestParamInfo<TestingCase>& c) { return std::string(c.param.name); });

}  // namespace
