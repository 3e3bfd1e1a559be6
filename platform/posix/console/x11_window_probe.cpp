/*
 * Ties window checks to one agent process that serves the user at the console. Probe drops an
 * agent whose key no longer matches, collects the answer to the previous question, starts an agent
 * if none is left and the pacing allows, and then sends the next question. sequence_ and
 * askedPids_ carry over from one check to the next, so that an answer is matched to its own
 * question. Describe stays apart from this cycle: it looks the console up afresh and never touches
 * the agent.
 */
#include "platform/posix/console/x11_window_probe.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/base/sd_library.h"
#include "platform/posix/console/agent_messages.h"
#include "platform/posix/console/console_user_cache.h"
#include "platform/posix/console/launch_environment.h"
#include "platform/posix/processes/program_search.h"

namespace platform::posix {
namespace {

// Loaded and let go at once: only whether it can be loaded counts here.
bool XcbLoads() {
  return ScopedHandle<LibraryTraits>(::dlopen(kXcbLibraryName, RTLD_LAZY | RTLD_LOCAL)).IsValid();
}

// "DISPLAY=" is 8 characters long, so an entry with an empty value does not count, while
// "DISPLAY=:0" does.
bool NamesDisplay(const std::vector<std::string>& environment) {
  return std::any_of(environment.begin(), environment.end(),
                     [](const std::string& entry) { return entry.rfind("DISPLAY=", 0) == 0 && entry.size() > 8; });
}

bool IsGraphicalType(const std::string& type) { return type == "x11" || type == "wayland"; }

}  // namespace

// The first obstacle found is the one reported, so the order matters: a Wayland session that also
// names a DISPLAY still gives Wayland.
WindowTesting JudgeX11Testing(const X11TestingFacts& facts) {
  WindowTesting testing;
  testing.watchdog = true;
  const auto none = [&testing](WhyNoWindowTest why) {
    testing.why = why;
    return testing;
  };
  if (!facts.someoneCounts) {
    // A user's text console: someone is there, but no display to judge on.
    const bool textConsole =
        facts.sessionClass == "user" && !facts.sessionType.empty() && !IsGraphicalType(facts.sessionType);
    // Class "user" with type "tty" gives NoGraphicalSession; another class, or an empty type,
    // gives NobodyAtConsole.
    return none(textConsole ? WhyNoWindowTest::NoGraphicalSession : WhyNoWindowTest::NobodyAtConsole);
  }
  if (facts.sessionType == "wayland") return none(WhyNoWindowTest::Wayland);
  if (!facts.hasDisplay) return none(WhyNoWindowTest::NoGraphicalSession);
  if (!facts.agentThere) return none(WhyNoWindowTest::NoAgent);
  if (!facts.libraryLoads) return none(WhyNoWindowTest::NoX11Library);
  testing.test = WindowTest::NetWmPing;
  return testing;
}

X11ProbeSources LogindProbeSources() {
  X11ProbeSources sources;
  // Copies of the std::function share this one cache through the pointer.
  sources.consoleUser = [cache = std::make_shared<ConsoleUserCache>()] { return cache->Query(); };
  sources.lookUpConsole = [] { return LookUpConsoleUser(kConsoleSeat); };
  sources.now = [] { return std::chrono::steady_clock::now(); };
  return sources;
}

X11WindowProbe::X11WindowProbe(std::string agentPath, std::string runtimeBase, X11ProbeSources sources,
                               std::shared_ptr<DescriptorCloser> closer)
    : agentPath_(std::move(agentPath)), runtimeBase_(std::move(runtimeBase)), sources_(std::move(sources)),
      closer_(std::move(closer)) {}

X11WindowProbe::~X11WindowProbe() { EndAgent(); }

WindowReport X11WindowProbe::Probe(const ProcessesOf& processesOf) {
  const auto now = sources_.now();
  const std::unique_ptr<ConsoleUser> user = sources_.consoleUser();
  if (!user || user->sessionType != "x11") {
    Stop();
    return {};
  }
  AgentKey key{user->uid, user->sessionId, LaunchEnvironment(*user, runtimeBase_)};
  // Another user, session or display: the old agent ends here, with what it
  // had yet to answer, before anything is taken from it.
  if (agent_ && !(key_ == key)) Stop();
  const WindowReport report = TakeReport(now);
  if (!agent_ && pacing_.MayStart(now)) StartAgent(*user, std::move(key), now);
  if (agent_) {
    // key may have been moved from by now; key_ is what the running agent was started for.
    std::vector<std::uint32_t> pids = processesOf(SessionUser{std::to_string(key_.uid), key_.session});
    // Only ever shortens the list; processes beyond the limit are not asked about in this check.
    pids.resize(std::min(pids.size(), kAgentMaxPids));
    // Filled before the list is moved into the question, and kept to filter the answer in the next
    // check.
    askedPids_ = std::set<std::uint32_t>(pids.begin(), pids.end());
    // The number goes up even if the question cannot be sent, so a late answer to an older one no
    // longer matches.
    agent_->Ask({++sequence_, std::move(pids)});
  }
  return report;
}

// The agent's answer to the question of the check before, of the processes
// named in it; an agent that ended or keeps silent is ended and started
// again when its pacing allows.
WindowReport X11WindowProbe::TakeReport(std::chrono::steady_clock::time_point now) {
  WindowReport report;
  if (!agent_) return report;
  if (std::optional<AgentAnswer> answer = agent_->TakeAnswer(sequence_)) {
    report.heard = true;
    lastHeard_ = now;
    for (const WindowAnswer& window : answer->windows) {
      // The agent runs as the console user, so a pid the service did not ask about is not taken
      // from it.
      if (askedPids_.count(window.pid) != 0) report.windows.push_back(window);
    }
  }
  // Comes after the answer is read, so the last words of an agent that has just ended still count.
  // Silence must exceed kSilence: at exactly 60 seconds the agent stays.
  if (!agent_->Running() || now - lastHeard_ > kSilence) {
    EndAgent();
    pacing_.Ended(now);
  }
  return report;
}

void X11WindowProbe::StartAgent(const ConsoleUser& user, AgentKey key, std::chrono::steady_clock::time_point now) {
  // Returns without telling the pacing, unlike a failed Start, which counts as an ended run.
  if (!IsExecutableFile(agentPath_)) return;
  AgentLaunch launch{agentPath_, key.environment, user.uid, user.gid, user.groups};
  agent_ = X11AgentProcess::Start(launch, reaper_, closer_);
  if (!agent_) {
    pacing_.Ended(now);
    return;
  }
  pacing_.Started(now);
  key_ = std::move(key);
  // Silence is counted from the start; with an older time left here, the next check could end the
  // new agent before it had a chance to answer.
  lastHeard_ = now;
}

void X11WindowProbe::EndAgent() {
  agent_.reset();
  askedPids_.clear();
}

void X11WindowProbe::Stop() {
  EndAgent();
  pacing_.Reset();
}

WindowTesting X11WindowProbe::Describe() {
  const ConsoleLookup lookup = sources_.lookUpConsole();
  X11TestingFacts facts;
  facts.someoneCounts = lookup.user != nullptr;
  facts.sessionClass = lookup.description.sessionClass;
  facts.sessionType = lookup.description.sessionType;
  facts.hasDisplay = lookup.user && NamesDisplay(LaunchEnvironment(*lookup.user, runtimeBase_));
  facts.agentThere = IsExecutableFile(agentPath_);
  // The library is not tried without an agent; the verdict is the same, since JudgeX11Testing
  // tests agentThere first.
  facts.libraryLoads = facts.agentThere && XcbLoads();
  return JudgeX11Testing(facts);
}

}  // namespace platform::posix
