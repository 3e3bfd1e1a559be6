// The window probe with the real VessikAgent.exe, under Wine with an X
// display: a window that answers and then blocks its thread is first
// answering, then hung (Wine keeps Windows' five-second rule); an idle
// window is answering; an agent on another window station, as a service's
// own would be, finds no window; the console user may not end or write
// the agent, and Stop ends it. The pipe's client is read through wine_pipe_client.h.
#include "platform/win32/console/hung_app_window_probe.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "check.h"
#include "support.h"
#include "wine_pipe_client.h"

namespace {

using platform::WindowReport;
using platform::win32::AgentLaunching;
using platform::win32::HungAppWindowProbe;
using platform::win32::KernelHandle;

// The agent under test, as a Windows path (ctest gives the host's).
std::string AgentPath() {
  const char* host = std::getenv("VESSIK_AGENT_EXE");
  if (host == nullptr) return std::string();
  std::string path = std::string("Z:") + host;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

AgentLaunching Launching(const std::string& desktop = platform::win32::kInteractiveDesktop) {
  AgentLaunching launching;
  launching.agentPath = AgentPath();
  launching.desktop = desktop;
  launching.readClient = &wine_pipe_client::ReadAsOwnAgent;
  return launching;
}

// A window program started with MODE ("idle", "hang 10"), once its window
// is there.
struct Window {
  Window(const wintest::TempDir& dir, const std::string& name, const std::string& mode)
      : file(dir.File(name + ".log")),
        child(wintest::Quoted(wintest::OwnFolder() + "\\vessik_win_window.exe") + " " + mode + " " +
              wintest::Quoted(file)) {}
  bool Ready() const { return child.Started() && wintest::WaitForFile(file, 60); }
  DWORD Pid() const { return child.Pid(); }
  std::string file;
  wintest::Child child;
};

using wine_pipe_client::RunningAgents;

// The processes `pids`, whoever the agent runs as; `askedAs`, when given,
// learns whom it runs as.
platform::ProcessesOf Asking(std::vector<std::uint32_t> pids, platform::SessionUser* askedAs = nullptr) {
  return [pids = std::move(pids), askedAs](const platform::SessionUser& agentUser) {
    if (askedAs != nullptr) *askedAs = agentUser;
    return pids;
  };
}

// Probes once a second for at most `seconds`, handing each report to
// `seen` until it returns true; false when it never did.
bool ProbeUntil(HungAppWindowProbe& probe, const std::vector<std::uint32_t>& pids, int seconds,
                const std::function<bool(const WindowReport&)>& seen, platform::SessionUser* askedAs = nullptr) {
  for (int i = 0; i < seconds; ++i) {
    if (seen(probe.Probe(Asking(pids, askedAs)))) return true;
    ::Sleep(1000);
  }
  return false;
}

// What the reports said of one process's windows.
struct Heard {
  int answering = 0;
  int hung = 0;
  bool hungBeforeAnswering = false;
};

void Count(const WindowReport& report, std::uint32_t pid, Heard& heard) {
  for (const platform::WindowAnswer& window : report.windows) {
    if (window.pid != pid) continue;
    if (window.answering) {
      heard.hungBeforeAnswering = heard.hungBeforeAnswering || (heard.answering == 0 && heard.hung > 0);
      ++heard.answering;
    } else {
      ++heard.hung;
    }
  }
}

bool SkipWithoutAgent(wintest::T& t) {
  if (!AgentPath().empty()) return false;
  t.Skip("VESSIK_AGENT_EXE does not name the agent");
  return true;
}

// The hanging window answers first, then is hung; the idle one answers
// throughout; no window of a process not asked about is reported.
void HangingWindowTurnsHungIdleWindowAnswers(wintest::T& t) {
  if (SkipWithoutAgent(t)) return;
  wintest::TempDir dir;
  const Window idle(dir, "idle", "idle");
  const Window hanging(dir, "hanging", "hang 10");
  const Window other(dir, "other", "idle");
  if (!CHECK(idle.Ready() && hanging.Ready() && other.Ready())) return;
  HungAppWindowProbe probe(Launching());
  Heard idleHeard, hangingHeard;
  int reports = 0;
  bool strangers = false;
  platform::SessionUser askedAs;
  const bool turnedHung = ProbeUntil(probe, {idle.Pid(), hanging.Pid()}, 90, [&](const WindowReport& report) {
    if (!report.heard) return false;
    ++reports;
    for (const platform::WindowAnswer& window : report.windows) {
      strangers = strangers || (window.pid != idle.Pid() && window.pid != hanging.Pid());
    }
    Count(report, idle.Pid(), idleHeard);
    Count(report, hanging.Pid(), hangingHeard);
    // Some more checks once it is hung: it stays so, the idle one answers.
    return hangingHeard.hung >= 3;
  }, &askedAs);
  std::printf("  %d reports; hanging: %d answering, %d hung; idle: %d answering, %d hung\n", reports,
              hangingHeard.answering, hangingHeard.hung, idleHeard.answering, idleHeard.hung);
  CHECK(turnedHung);
  CHECK(hangingHeard.answering > 0);
  CHECK(!hangingHeard.hungBeforeAnswering);
  CHECK(idleHeard.answering > 0);
  CHECK_EQ(idleHeard.hung, 0);
  CHECK(!strangers);
  // The agent is asked as the console user, by SID, in the console session.
  CHECK(askedAs.user.rfind("S-1-5-", 0) == 0);
  CHECK_EQ(askedAs.session, std::to_string(::WTSGetActiveConsoleSessionId()));
}

// A window station of the test's own, with its desktop, as a service's is:
// none of the console's windows is there.
struct OwnWindowStation {
  OwnWindowStation() {
    const HWINSTA original = ::GetProcessWindowStation();
    station = ::CreateWindowStationA(kName, 0, WINSTA_ALL_ACCESS, nullptr);
    if (station == nullptr || ::SetProcessWindowStation(station) == FALSE) return;
    desktop = ::CreateDesktopA("Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ::SetProcessWindowStation(original);
  }
  ~OwnWindowStation() {
    if (desktop != nullptr) ::CloseDesktop(desktop);
    if (station != nullptr) ::CloseWindowStation(station);
  }
  static constexpr char kName[] = "VessikTestStation";
  HWINSTA station = nullptr;
  HDESK desktop = nullptr;
};

void AgentOnAnotherWindowStationFindsNoWindow(wintest::T& t) {
  if (SkipWithoutAgent(t)) return;
  wintest::TempDir dir;
  const Window idle(dir, "idle", "idle");
  if (!CHECK(idle.Ready())) return;
  const OwnWindowStation own;
  if (!CHECK(own.desktop != nullptr)) return;
  HungAppWindowProbe probe(Launching(std::string(OwnWindowStation::kName) + "\\Default"));
  int reports = 0;
  std::size_t windows = 0;
  ProbeUntil(probe, {idle.Pid()}, 60, [&](const WindowReport& report) {
    if (report.heard) ++reports;
    windows += report.windows.size();
    return reports >= 3;
  });
  CHECK(reports >= 3);
  CHECK_EQ(windows, std::size_t{0});
  // The same agent on the console's desktop sees the window: the station
  // made the difference.
  HungAppWindowProbe console(Launching());
  CHECK(ProbeUntil(console, {idle.Pid()}, 60, [&](const WindowReport& report) { return !report.windows.empty(); }));
}

// The agent's access list leaves its user (this test's, under Wine, which
// checks process access lists) only waiting and limited queries: the user
// may neither end it nor write into it, so an agent that ends by itself
// cannot be made here. (Wine gives an owner WRITE_DAC whatever the OWNER
// RIGHTS entry says; Windows does not: agent_security_test tables it.) Stop ends it and the next probe starts another, and
// the probe's end ends that one.
void TheUserMayNotEndTheAgentAndStopEndsIt(wintest::T& t) {
  if (SkipWithoutAgent(t)) return;
  wintest::TempDir dir;
  const Window idle(dir, "idle", "idle");
  if (!CHECK(idle.Ready())) return;
  const auto heard = [](const WindowReport& report) { return report.heard; };
  {
    HungAppWindowProbe probe(Launching());
    if (!CHECK(ProbeUntil(probe, {idle.Pid()}, 60, heard))) return;
    const std::vector<DWORD> first = RunningAgents();
    if (!CHECK_EQ(first.size(), std::size_t{1})) return;
    CHECK(!KernelHandle(::OpenProcess(PROCESS_TERMINATE, FALSE, first.front())));
    CHECK(!KernelHandle(::OpenProcess(PROCESS_VM_WRITE | PROCESS_VM_OPERATION, FALSE, first.front())));
    CHECK(!KernelHandle(::OpenProcess(PROCESS_CREATE_THREAD, FALSE, first.front())));
    CHECK(KernelHandle(::OpenProcess(SYNCHRONIZE, FALSE, first.front())));
    probe.Stop();
    CHECK(RunningAgents().empty());
    CHECK(ProbeUntil(probe, {idle.Pid()}, 60, heard));
    const std::vector<DWORD> second = RunningAgents();
    CHECK(second.size() == 1 && second.front() != first.front());
  }
  CHECK(RunningAgents().empty());
}

// A client the system names as another process, or as the agent in another
// session, is sent away: nothing it could say is heard, and the agent,
// whose pipe was closed under it, ends.
platform::win32::PipeClient AnotherProcess(HANDLE) { return {1, 1}; }
platform::win32::PipeClient AnotherSession(HANDLE pipe) {
  platform::win32::PipeClient client = wine_pipe_client::ReadAsOwnAgent(pipe);
  client.session = client.session.value_or(0) + 1;
  return client;
}

void AClientThatIsNotTheAgentIsSentAway(wintest::T& t) {
  if (SkipWithoutAgent(t)) return;
  for (const platform::win32::PipeClientReader reader : {&AnotherProcess, &AnotherSession}) {
    AgentLaunching launching = Launching();
    launching.readClient = reader;
    HungAppWindowProbe probe(launching);
    int heard = 0;
    bool agentEnded = false;
    DWORD agent = 0;
    ProbeUntil(probe, {::GetCurrentProcessId()}, 15, [&](const WindowReport& report) {
      heard += report.heard ? 1 : 0;
      const std::vector<DWORD> running = RunningAgents();
      if (agent == 0 && !running.empty()) agent = running.front();
      agentEnded = agent != 0 && std::find(running.begin(), running.end(), agent) == running.end();
      return agentEnded;
    });
    CHECK_EQ(heard, 0);
    CHECK(agentEnded);
  }
}

// Describe starts nothing and says what is missing; a looking tool's probe
// never starts an agent.
void DescribeAndALookingProbeStartNothing(wintest::T& t) {
  if (SkipWithoutAgent(t)) return;
  wintest::TempDir dir;
  AgentLaunching missing = Launching();
  missing.agentPath = dir.File(platform::win32::kAgentFileName);
  CHECK(HungAppWindowProbe(missing).Describe().why == platform::WhyNoWindowTest::NoAgent);
  AgentLaunching looking = Launching();
  looking.startsAgent = false;
  HungAppWindowProbe probe(looking);
  const platform::WindowTesting testing = probe.Describe();
  CHECK(testing.test == platform::WindowTest::HungAppWindow);
  CHECK(!testing.watchdog);
  bool listed = false;
  for (int i = 0; i < 3; ++i) {
    CHECK(!probe.Probe([&listed](const platform::SessionUser&) {
                   listed = true;
                   return std::vector<std::uint32_t>{::GetCurrentProcessId()};
                 }).heard);
  }
  CHECK(!listed);
  CHECK(RunningAgents().empty());
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"hanging_window_turns_hung_idle_window_answers", HangingWindowTurnsHungIdleWindowAnswers},
                            {"agent_on_another_window_station_finds_no_window",
                             AgentOnAnotherWindowStationFindsNoWindow},
                            {"the_user_may_not_end_the_agent_and_stop_ends_it", TheUserMayNotEndTheAgentAndStopEndsIt},
                            {"a_client_that_is_not_the_agent_is_sent_away", AClientThatIsNotTheAgentIsSentAway},
                            {"describe_and_a_looking_probe_start_nothing", DescribeAndALookingProbeStartNothing}});
}
