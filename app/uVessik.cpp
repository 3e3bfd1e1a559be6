#include "uVessik.h"

#include <chrono>

#include "platform/message_ids.h"
#include "platform/service_names.h"
#include "supervision/rules_of.h"
#include "texts/service_texts.h"

TSVessik* SVessik = nullptr;

namespace {

// `text` with each control character written as \n, \t or \xHH, so that
// showing it cannot move the cursor or start a terminal's escape sequence.
std::string Escaped(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

bool HoldsControlCharacter(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Launch attempts so far, counting a wait for a console user as one: when
// this changes, the console was asked during the tick.
std::uint64_t LaunchAttempts(const supervision::tRList& list) {
  std::uint64_t attempts = 0;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const supervision::EntryStatus& status = list.Items(i).Status;
    attempts += status.Launches() + (status.State() == supervision::EntryState::Waiting ? 1u : 0u);
  }
  return attempts;
}

// The host calls this on its own thread with each control code.
void ServiceController(std::uint32_t code) {
  if (SVessik != nullptr) SVessik->Controller(code);
}

}  // namespace

TSVessik::TSVessik(framework::TServiceApplication& owner, std::chrono::milliseconds tick)
    : TService(*owner.Os().host, *owner.Os().eventLog),
      Timer1(owner.Loop()),
      os_(owner.Os()),
      rules_(supervision::RulesOf(os_)),
      tickBindings_{*os_.processes, *os_.console, *os_.programFiles, *rules_, os_.eventLog.get(),
                    os_.executableFileName, &supervision::SystemSeconds, tick, os_.windowProbe.get(),
                    &supervision::SteadySeconds},
      publisher_(
          os_.publishedFiles.get(),
          [this](const std::string& text, const char* messageId) {
            os_.eventLog->ReportEntry(Name, text, {messageId, {}, {}});
          },
          os_.ansiCodePage.get(), tick) {
  Name = platform::kServiceName;
  DisplayName = platform::kServiceDisplayName;
  RestartAfterFailureSeconds = platform::kRestartAfterFailureSeconds;
  OnCreate = [this](framework::TService* sender) { ServiceCreate(sender); };
  OnStart = [this](framework::TService* sender, bool& started) { ServiceStart(sender, started); };
  OnStop = [this](framework::TService* sender, bool& stopped) { ServiceStop(sender, stopped); };
  OnShutdown = [this](framework::TService* sender) { ServiceShutdown(sender); };
  OnExecute = [this](framework::TService* sender) { ServiceExecute(sender); };
  BeforeInstall = [this](framework::TService* sender) { return ServiceBeforeInstall(sender); };
  AfterInstall = [this](framework::TService* sender) { ServiceAfterInstall(sender); };
  Timer1.SetEnabled(false);
  Timer1.SetInterval(tick);
  Timer1.OnTimer = [this] { Timer1Timer(); };
}

TSVessik::~TSVessik() {
  Timer1.SetEnabled(false);
  if (SVessik == this) SVessik = nullptr;
}

platform::ControlCallback TSVessik::GetServiceController() { return &ServiceController; }

// A configuration the opener refused reads as empty; the operator learns why
// from one entry under the service's name.
void TSVessik::ServiceCreate(framework::TService*) {
  platform::OpenedProfile ini = os_.openProfile(os_.configurationPath);
  if (!ini.problem.empty()) LogError(ini.problem, platform::kConfigurationRefusedMessageId);
  supervision::LoadWatchList(*ini.reader, *rules_, FWatchList, FDelayTicks);
  facts_.configurationPath = os_.configurationPath;
  facts_.configurationTrusted = ini.problem.empty();
  facts_.configurationProblem = ini.problem;
  metricsPath_ = ini.reader->ReadString(supervision::kOptionsSection, kMetricsFileKey, "");
}

// What an earlier run started and still runs counts as running from the
// first check on.
void TSVessik::ServiceStart(framework::TService*, bool&) {
  if (FWatchList) {
    supervision::AdoptStartedPrograms(*FWatchList, *os_.console);
    for (std::size_t i = 0; i < FWatchList->Count(); ++i) {
      const supervision::tRItem& entry = FWatchList->Items(i);
      const std::string warning = supervision::ProgramUsersCanChange(entry, *os_.programFiles);
      if (warning.empty()) continue;
      os_.eventLog->ReportEntry(Name, warning,
                                {platform::kProgramChangeableMessageId, entry.Name, entry.CommandLine});
    }
  }
  FCountdown = FDelayTicks;
  if (FWatchList) {
    facts_.running = true;
    facts_.startedAt = supervision::SystemSeconds();
    // Until the first tick ends, the start is the heartbeat.
    facts_.lastCheckAt = facts_.startedAt;
    facts_.version = VESSIK_VERSION;
    facts_.pid = os_.publishedFiles ? os_.publishedFiles->PublisherPid() : 0;
    facts_.consoleUserKnown = false;
    publisher_.Start(metricsPath_, os_.configurationPath);
    publisher_.Publish(facts_, *FWatchList);
  }
  Timer1.SetEnabled(true);
}

void TSVessik::ServiceStop(framework::TService*, bool&) {
  EndSupervision();
  supervision::ReleaseWatchList(FWatchList);
}

// The system is going down: the published view must not say the service
// still runs. The watch list goes with the process.
void TSVessik::ServiceShutdown(framework::TService*) { EndSupervision(); }

// Disabling the timer waits for a tick that is running, so none touches the
// list once it is released.
void TSVessik::EndSupervision() {
  Timer1.SetEnabled(false);
  // The agent that judges windows goes with the checks.
  if (os_.windowProbe) os_.windowProbe->Stop();
  if (FWatchList) {
    facts_.running = false;
    publisher_.Publish(facts_, *FWatchList);
  }
}

void TSVessik::ServiceExecute(framework::TService*) {
  os_.sound->Beep(1000, 1000);
  while (!ServiceThread()->Terminated()) {
    os_.sound->Sleep(1000);
    os_.sound->Beep(2000, 100);
    ServiceThread()->ProcessRequests(false);
  }
}

// Before the service is registered: a control character in the program's
// path (a line feed, say) cannot be written safely into the service
// manager's configuration (in a systemd unit it would end the ExecStart=
// line and could add settings of its own); and the configuration's folder is
// made safe, also when the service is registered already, so that an install
// repairs an older one. Either failing fails the install.
std::string TSVessik::ServiceBeforeInstall(framework::TService*) {
  const std::string executable = os_.host->ExecutablePath();
  if (HoldsControlCharacter(executable)) {
    return texts::ExecutablePathHoldsControlCharacter(Escaped(executable));
  }
  if (!os_.secureConfigurationFolder) return std::string();
  std::string problem = os_.secureConfigurationFolder();
  if (!problem.empty()) LogError(problem, platform::kInstallProblemMessageId);
  return problem;
}

// The install succeeds as usual, but an executable that ordinary users can
// replace is the operator's to fix.
void TSVessik::ServiceAfterInstall(framework::TService*) {
  const std::string executable = os_.host->ExecutablePath();
  if (const std::string why = os_.programFiles->ChangeableByUsers(executable); !why.empty()) {
    LogError(texts::ExecutableChangeableByUsers(executable, why), platform::kInstallProblemMessageId);
  }
}

// Only a supervision tick can change the entries' view; the console is
// asked on the first one and after a tick that tried a launch, never on a
// quiet one. Every tick, a step of the start delay too, moves the heartbeat,
// which the publisher writes out once a minute. Every tick handled, paused
// or not, tells the service manager the service is alive once it is done:
// one whose ticks stop is restarted, whatever holds them.
void TSVessik::Timer1Timer() {
  if (FWatchList) {
    const bool supervising = FCountdown == 0;
    const std::uint64_t attempts = LaunchAttempts(*FWatchList);
    supervision::SupervisionTick(FCountdown, *FWatchList, tickBindings_);
    if (supervising && (!facts_.consoleUserKnown || LaunchAttempts(*FWatchList) != attempts)) RefreshConsole();
    facts_.lastCheckAt = supervision::SystemSeconds();
    publisher_.Publish(facts_, *FWatchList);
  }
  os_.host->ReportAlive();
}

void TSVessik::RefreshConsole() {
  const platform::ConsoleDescription console = os_.console->DescribeConsole();
  facts_.consoleUserKnown = true;
  facts_.consoleUserPresent = console.counts;
  facts_.consoleUser = console.user;
}
