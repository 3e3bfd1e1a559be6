// What the check shows of HangSeconds: the row of each entry that writes it,
// how a program that stops responding is found on this machine, a warning
// for a value the service reads as off, and the same facts in --json.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "check/json_value.h"
#include "check/run_check.h"
#include "check_world.h"
#include "fakes/fake_window_probe.h"

namespace {

using check_test::CheckWorld;
using platform::WhyNoWindowTest;
using platform::WindowTest;
using platform::WindowTesting;

// What one call of Check brings back: text and status come from the plain run, json from a second
// run over the same world.
struct Shown {
  std::string text;
  check::JsonValue json;
  int status = 0;
};

// Runs the check twice over one world, first for the table and then with --json. The value goes
// into the file as text, so a test can write 20s as well as 45. The program's file exists and pid
// 42 runs it, which keeps other warnings away: with 0 or 45 the status is 0.
Shown Check(const std::string& hangSeconds, const WindowTesting& testing) {
  CheckWorld world;
  world.ini = "[Panel]\nexe=C:\\Apps\\panel.exe\nHangSeconds=" + hangSeconds + "\n";
  world.files.files["C:\\Apps\\panel.exe"] = "C:\\Apps\\panel.exe";
  world.processes.processes = {fakes::Running(42, "C:\\Apps\\panel.exe")};
  fakes::FakeWindowProbe probe;
  probe.testing = testing;
  check::CheckInputs inputs = world.Inputs();
  // The inputs hold only the probe's address, so the probe has to live until both runs are done.
  inputs.windowProbe = &probe;
  Shown shown;
  std::ostringstream out, err, json;
  shown.status = check::RunCheck({}, inputs, false, "vessik-check", out, err);
  shown.text = out.str();
  check::RunCheck({"--json"}, inputs, false, "vessik-check", json, err);
  // Text that does not parse gives a default JsonValue instead of reading an empty optional.
  shown.json = check::ParseJson(json.str()).value_or(check::JsonValue());
  EXPECT_TRUE(probe.asked.empty()) << "the check starts no agent";
  return shown;
}

// One expected row: name only labels a failure, and row is all that follows the "hang seconds"
// label.
struct RowCase {
  const char* name;
  std::string hangSeconds;
  WindowTesting testing;
  std::string row;
};

// The last flag of the testing value adds the watchdog to the row. With a window test as well, as
// on X11, the row joins both; under Wayland the watchdog stands alone, followed by the reason why
// windows cannot be judged; with neither, the row says only that and why.
TEST(CheckHang, ShowsHowAProgramThatStopsRespondingIsFoundHere) {
  const std::string watchdog = "its watchdog pings, when it sends them (sd_notify WATCHDOG=1)";
  const RowCase cases[] = {
      {"Windows", "30", {WindowTest::HungAppWindow, WhyNoWindowTest::None, false},
       "ended after 30 seconds without a response, judged by its windows, by the system's not-responding test, in "
       "the console session"},
      {"X11", "30", {WindowTest::NetWmPing, WhyNoWindowTest::None, true},
       "ended after 30 seconds without a response, judged by its X11 windows that answer _NET_WM_PING pings; and "
       "by " + watchdog},
      {"Wayland", "30", {WindowTest::None, WhyNoWindowTest::Wayland, true},
       "ended after 30 seconds without a response, judged by " + watchdog +
           "; its windows cannot be judged here: the console session is Wayland, where only the compositor may "
           "ping a window"},
      {"no agent on Windows", "30", {WindowTest::None, WhyNoWindowTest::NoAgent, false},
       "ended after 30 seconds without a response, cannot be judged here: the agent that tests them is not "
       "installed beside the service"},
      {"off", "0", {WindowTest::HungAppWindow, WhyNoWindowTest::None, false}, "off (written 0)"},
      {"below the minimum", "5", {WindowTest::HungAppWindow, WhyNoWindowTest::None, false}, "off (written 5)"},
  };
  for (const RowCase& c : cases) {
    const Shown shown = Check(c.hangSeconds, c.testing);
    // The label before the row and the line end after it make this a match of the whole line.
    EXPECT_NE(shown.text.find("  hang seconds  " + c.row + "\n"), std::string::npos) << c.name << '\n' << shown.text;
  }
}

// 5 is a number but below the minimum of 10, so it gives status 1 and counts as off.
TEST(CheckHang, AValueReadAsOffIsAWarning) {
  const Shown below = Check("5", {});
  EXPECT_EQ(below.status, 1);
  EXPECT_NE(below.text.find("The \"HangSeconds\" of [Panel] is 5, below 10 seconds: a program of [Panel] that stops "
                            "responding is never ended. Write a whole number of at least 10, or 0 to turn it off."),
            std::string::npos)
      << below.text;
  // 20s must not be read as 20 by taking its leading digits.
  const Shown word = Check("20s", {});
  EXPECT_NE(word.text.find("is 20s, not a whole number of seconds"), std::string::npos) << word.text;
  // A written 0 is the chosen way to turn it off and 45 is in range, so neither warns.
  EXPECT_EQ(Check("0", {}).status, 0);
  EXPECT_EQ(Check("45", {}).status, 0);
}

TEST(CheckHang, JsonHoldsTheSameFacts) {
  const Shown shown = Check("45", {WindowTest::None, WhyNoWindowTest::Wayland, true});
  // A reference into shown.json, so shown must stay alive while entry is used.
  const check::JsonValue& entry = shown.json.Member("entries").items.at(0);
  EXPECT_EQ(entry.Member("hangSeconds").Member("written").text, "45");
  EXPECT_EQ(entry.Member("hangSeconds").Member("seconds").number, 45);
  EXPECT_EQ(shown.json.Member("hangTesting").Member("windows").text, "none");
  EXPECT_EQ(shown.json.Member("hangTesting").Member("whyNoWindows").text, "wayland");
  EXPECT_TRUE(shown.json.Member("hangTesting").Member("watchdog").boolean);
  const Shown windows = Check("45", {WindowTest::HungAppWindow, WhyNoWindowTest::None, false});
  EXPECT_EQ(windows.json.Member("hangTesting").Member("windows").text, "hung-app-window");
  // Where windows can be tested there is no reason to give, and JSON holds null, not a word.
  EXPECT_EQ(windows.json.Member("hangTesting").Member("whyNoWindows").kind, check::JsonValue::Kind::Null);
}

}  // namespace
