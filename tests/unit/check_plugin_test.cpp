// The check as a monitoring plugin: for each state of the configuration,
// the service and this user's rights, the exit status and the whole first
// line: the worst state's word, its reason (at most 80 characters, no ';'),
// then " | " and the performance data. And --config on a candidate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "check/run_check.h"
#include "check_world.h"

namespace {

using check_test::CheckWorld;

// A fixed present, handed to the check as its clock, makes ages exact: a last check at kNow - 12
// is shown as 12s.
constexpr std::int64_t kNow = 1'000'000;
// Must stay equal to the pid that StatusFile writes, since the check looks for the service's
// process under that number.
constexpr std::uint32_t kServicePid = 7;

// The status file of a running service (pid 7) whose entry [Clock] is in
// `state`; `lastCheck` 0 writes no heartbeat, as a service before it did.
std::string StatusFile(bool running, const std::string& state, std::int64_t lastCheck, bool failing = false) {
  // The comma belongs to the optional part, so leaving the heartbeat out still gives valid JSON.
  const std::string heartbeat = lastCheck == 0 ? "" : ",\"lastCheck\":" + std::to_string(lastCheck);
  // The state goes in without escaping, so it must be a plain word. failing is set apart from it:
  // an entry can be running and still be marked as failing.
  return "{\"version\":1,\"service\":{\"running\":" + std::string(running ? "true" : "false") +
         ",\"pid\":7,\"startedAt\":900" + heartbeat + "},\"entries\":[{\"name\":\"Clock\",\"state\":\"" + state +
         "\",\"runningBy\":\"other\",\"pid\":0,\"missedChecks\":0,\"missingSince\":null,\"launches\":3,"
         "\"lastLaunch\":null,\"failing\":" + (failing ? "true" : "false") + "}]}\n";
}

// One state of the machine and the line it must give. arrange receives the inputs besides the
// world because some cases change what the check may see or how it opens the file.
struct PluginCase {
  std::string name;
  std::function<void(CheckWorld&, check::CheckInputs&)> arrange;
  std::string status;  // the status file's text; empty: there is none
  int exit;
  std::string firstLine;
};

// Performance data for one program that runs. Each item is label=value;warning;critical;minimum,
// with limits left blank where there are none. In the same form, last_check=12s;;180;0 has no
// warning limit and becomes critical above 180 seconds.
const std::string kAll = " | programs=1;;;0 running=1;;;0 missing=0;;;0 failing=0;;;0";

// Both the program and the service are in the process list. The service counts as running only
// when its process is there and its status file says so, and the cases for a stopped and a killed
// service each take away one of the two.
void ClockRuns(CheckWorld& w, check::CheckInputs&) {
  w.processes.processes = {fakes::Running(100, "/usr/bin/xclock"), fakes::Running(kServicePid, "/usr/sbin/vessik")};
}

void NotRoot(CheckWorld& w, check::CheckInputs& in) {
  // Such a user sees neither the program nor the service.
  w.processes.processes.clear();
  // An empty process list now proves nothing, so the check takes the program's state from the
  // status file and says so in its line. Without that file it can only answer UNKNOWN.
  in.seesEveryProcess = false;
}

// The cases change one fact at a time. A heartbeat 400 s old passes the limit of 180 and is
// critical although the program runs; a failing entry is only a warning; a missing program whose
// state comes from the service leaves the status at 0. A check that could not be made carries no
// performance data.
std::vector<PluginCase> Cases() {
  return {
      {"RunningWithHeartbeat", ClockRuns, StatusFile(true, "running", kNow - 12), 0,
       "OK - 1 program, 1 running, console: alice (session 1)" + kAll + " last_check=12s;;180;0"},
      {"RunningWithoutHeartbeat", ClockRuns, StatusFile(true, "running", 0), 0,
       "OK - 1 program, 1 running, console: alice (session 1)" + kAll},
      {"StoppedServiceIsCritical", ClockRuns, StatusFile(false, "running", kNow - 12), 2,
       "CRITICAL - the service is not running" + kAll + " last_check=12s;;180;0"},
      {"KilledServiceIsCritical",
       [](CheckWorld& w, check::CheckInputs&) { w.processes.processes = {fakes::Running(100, "/usr/bin/xclock")}; },
       StatusFile(true, "running", kNow - 12), 2, "CRITICAL - the service is not running" + kAll +
       " last_check=12s;;180;0"},
      {"SilentServiceIsCritical", ClockRuns, StatusFile(true, "running", kNow - 400), 2,
       "CRITICAL - the service is silent: its last check was 400 s ago" + kAll + " last_check=400s;;180;0"},
      {"FailingEntryIsAWarning", ClockRuns, StatusFile(true, "running", kNow - 5, true), 1,
       "WARNING - [Clock] keeps failing | programs=1;;;0 running=1;;;0 missing=0;;;0 failing=1;;;0 "
       "last_check=5s;;180;0"},
      {"NotRootTakesTheServicesWord", NotRoot, StatusFile(true, "running", kNow - 5), 0,
       "OK - 1 program, 1 running as the service says, console: alice (session 1)" + kAll + " last_check=5s;;180;0"},
      {"NotRootSeesAMissingProgram", NotRoot, StatusFile(true, "missing", kNow - 5), 0,
       "OK - 1 program, 0 running as the service says, console: alice (session 1) | programs=1;;;0 running=0;;;0 missing=1;;;0 "
       "failing=0;;;0 last_check=5s;;180;0"},
      {"NotRootWithoutStatusIsUnknown", NotRoot, "", 3,
       "UNKNOWN - other users' processes unseen and no status file: run as root"},
      {"UnreadableConfigurationIsUnknown",
       [](CheckWorld& w, check::CheckInputs& in) {
         // Replaces the opener of the world with one that reports a file it could not open.
         in.openProfile = [](const std::string&) {
           platform::OpenedProfile opened{fakes::IniText(""), "/etc/vessik/Vessik.ini cannot be opened."};
           // This flag separates a file this user cannot read, status 3, from one the service
           // refuses to trust, status 2.
           opened.notOpened = true;
           return opened;
         };
         // The program and the service are sound, so the unreadable file alone explains the
         // UNKNOWN.
         ClockRuns(w, in);
       },
       StatusFile(true, "running", kNow - 5), 3, "UNKNOWN - cannot read /etc/vessik/Vessik.ini: run as root or an administrator"},
  };
}

class CheckPlugin : public testing::TestWithParam<PluginCase> {};

// Builds a world with one sound program, writes the status file, lets the case change both world
// and inputs, and compares the first line whole.
TEST_P(CheckPlugin, FirstLineAndExitStatus) {
  const PluginCase& c = GetParam();
  CheckWorld world(CheckWorld::Style::Posix);
  world.ini = "[Clock]\nexe=/usr/bin/xclock\n";
  world.files.files["/usr/bin/xclock"] = "/usr/bin/xclock";
  const std::filesystem::path status =
      std::filesystem::temp_directory_path() / ("vessik_plugin_" + c.name + ".json");
  // A file left by a run that was cut short would otherwise be read by the case that needs none.
  std::filesystem::remove(status);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // check reads it.
  if (!c.status.empty()) std::ofstream(status) << c.status;
  check::CheckInputs in = world.Inputs();
  in.statusPath = status.string();
  in.now = kNow;
  // Comes after the settings above so that a case has the last word on the inputs.
  c.arrange(world, in);
  std::ostringstream out, err;
  EXPECT_EQ(check::RunCheck({}, in, false, "vessik-check", out, err), c.exit) << out.str();
  const std::string first = out.str().substr(0, out.str().find('\n'));
  std::filesystem::remove(status);
  EXPECT_EQ(first, c.firstLine);
  // Without performance data there is no separator, find gives npos and the whole line is the
  // reason.
  const std::string reason = first.substr(0, first.find(" | "));
  // The limit covers the status word too, so "WARNING - " already uses 10 of the 80.
  EXPECT_LE(reason.size(), 80u);
  EXPECT_EQ(reason.find(';'), std::string::npos);
}

// The case name becomes part of the test's name and of its temporary file, so it must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(States, CheckPlugin, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<PluginCase>& param) { return param.param.name; });

// A long path and a ';' in a warning: the reason is cut to 80 characters
// before a whole UTF-8 character, and ';' and '|' never reach the server.
TEST(CheckPluginLine, ALongReasonIsCutAndHoldsNoSeparators) {
  CheckWorld world(CheckWorld::Style::Posix);
  // The message up to the section name takes 30 bytes, the start of the name 8 and the run of x
  // 60: 98 bytes, well past the limit.
  world.ini = "[Caf\xC3\xA9;|" + std::string(60, 'x') + "\xC3\xA9]\nexe=/opt/none\n";
  std::ostringstream out, err;
  EXPECT_EQ(check::RunCheck({}, world.Inputs(), false, "vessik-check", out, err), 1);
  const std::string first = out.str().substr(0, out.str().find('\n'));
  const std::string reason = first.substr(0, first.find(" | "));
  EXPECT_EQ(reason.substr(0, 29), "WARNING - The program file of");
  EXPECT_LE(reason.size(), 80u);
  EXPECT_EQ(reason.substr(reason.size() - 3), "...");
  EXPECT_EQ(reason.find(';'), std::string::npos);
  // The separator starts with a blank right after the reason, so its bar is one further on. An
  // earlier bar would have come from the section name.
  EXPECT_EQ(first.find('|'), reason.size() + 1);
}

// --config judges a candidate with the service's reader and rules, without
// this machine's processes: sound, with a warning, unreadable by the
// service, missing and not opened.
struct CandidateCase {
  // The name also chooses which flag the reader below sets, so renaming a case changes what it
  // tests.
  std::string name;
  std::string ini;
  int exit;
  std::string firstLine;
};

TEST(CheckCandidate, ExitsAsAValidatorExpects) {
  const std::vector<CandidateCase> cases = {
      {"sound", "[Clock]\nexe=/usr/bin/xclock\n", 0,
       "OK - candidate /tmp/c.ini: 1 program, nothing to warn about | programs=1;;;0 warnings=0;;;0"},
      {"warning", "[Clock]\nexe=/usr/bin/xclock\n[Gone]\nexe=/opt/gone\n", 1,
       "WARNING - candidate /tmp/c.ini: The program file of [Gone] does not exist | programs=2;;;0 warnings=1;;;0"},
      {"unreadable", "\xFF\xFE[", 2, "CRITICAL - candidate /tmp/c.ini: the service cannot read it | programs=0;;;0 "
       "warnings=0;;;0"},
      {"missing", "", 3, "UNKNOWN - candidate /tmp/c.ini does not exist"},
      {"notOpened", "", 3, "UNKNOWN - candidate /tmp/c.ini cannot be opened"},
  };
  for (const CandidateCase& c : cases) {
    CheckWorld world(CheckWorld::Style::Posix);
    world.files.files["/usr/bin/xclock"] = "/usr/bin/xclock";
    // For the installed configuration this failure gives status 3. The sound candidate still gives
    // 0, which shows that the process table plays no part.
    world.processes.snapshotFails = true;  // never asked
    check::CheckInputs in = world.Inputs();
    std::string asked;
    // Stands in for the service's reader and notes the path it was given. It holds references to
    // the case and to asked, so it is valid only within this turn of the loop.
    in.readCandidate = [&c, &asked](const std::string& path) {
      asked = path;
      platform::OpenedProfile opened{fakes::IniText(c.ini), std::string()};
      opened.missing = c.name == "missing";
      opened.notOpened = c.name == "notOpened";
      opened.unreadable = c.name == "unreadable";
      if (opened.unreadable) opened.problem = "it ends in half a character";
      return opened;
    };
    std::ostringstream out, err;
    EXPECT_EQ(check::RunCheck({"--config", "/tmp/c.ini"}, in, false, "vessik-check", out, err), c.exit) << c.name;
    EXPECT_EQ(asked, "/tmp/c.ini");
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), c.firstLine) << c.name;
    std::ostringstream json;
    // The second run uses the other spelling, with an equals sign, and must give the same status.
    EXPECT_EQ(check::RunCheck({"--json", "--config=/tmp/c.ini"}, in, false, "vessik-check", json, err), c.exit);
    // The mark is there in each case, even when the file was missing or could not be opened.
    EXPECT_NE(json.str().find("\"candidate\":true"), std::string::npos) << json.str();
  }
}

TEST(CheckSwitches, VersionAndAConfigWithoutFile) {
  CheckWorld world;
  check::CheckInputs in = world.Inputs();
  in.version = "1.2.3";
  std::ostringstream out, err;
  // Unlike --help, a request for the version ends with 0.
  EXPECT_EQ(check::RunCheck({"--version"}, in, false, "vessik-check", out, err), 0);
  EXPECT_EQ(out.str(), "vessik-check 1.2.3\n");
  std::ostringstream out2;
  // A working reader is supplied, so the failure can come only from the path that is missing after
  // the switch.
  in.readCandidate = [](const std::string&) { return platform::OpenedProfile{fakes::IniText(""), ""}; };
  EXPECT_EQ(check::RunCheck({"--config"}, in, false, "vessik-check", out2, err), 3);
  EXPECT_EQ(out2.str(), "UNKNOWN - --config needs the path of a file after it\n");
}

}  // namespace
