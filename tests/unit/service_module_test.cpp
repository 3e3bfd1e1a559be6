// The service module under the framework, driven through a control manager
// in memory: states, accepted controls, the beep loop, handler failures and
// the registration switches.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "app/uVessik.h"
#include "fakes/fake_os.h"

namespace {

using platform::ServiceState;
using fakes::FakeProfile;

platform::ProfileOpener OpenerFor(std::vector<FakeProfile::Section> sections) {
  return [sections](const std::string&) {
    return platform::OpenedProfile{std::make_unique<FakeProfile>(sections), ""};
  };
}

const std::vector<FakeProfile::Section> kWatchPanel = {
    {"OPTIONS", {{"StartDelay", "0"}}}, {"Panel", {{"exe", "C:\\Apps\\panel.exe"}}}};

// Waits, generously, until `done` holds.
template <typename Pred>
bool Eventually(Pred done) {
  for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

struct ServiceFixture : testing::Test {
  fakes::FakeOs os{OpenerFor(kWatchPanel)};
  std::unique_ptr<framework::TServiceApplication> app;
  TSVessik* module = nullptr;
  std::thread mainThread;
  int exitCode = -1;

  void Create() {
    app = std::make_unique<framework::TServiceApplication>(os.bindings);
    app->Initialize();
    app->CreateForm(SVessik);
    module = SVessik;
    module->Timer1.SetInterval(std::chrono::milliseconds(5));
  }
  // Serves the service as the process would, the main loop on its own thread.
  void Serve() {
    if (!app) Create();
    mainThread = std::thread([this] { exitCode = app->Run({}); });
  }
  void Join() {
    if (mainThread.joinable()) mainThread.join();
  }
  void TearDown() override {
    if (mainThread.joinable()) {
      os.host->Control(platform::kControlStop);
      Join();
    }
  }
};

TEST_F(ServiceFixture, StartReportsPendingThenRunningAndBeeps) {
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  ASSERT_TRUE(Eventually([&] { return os.sound->shortBeeps > 2; }));
  EXPECT_EQ(os.sound->longBeeps, 1);
  auto reports = os.host->Reports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].state, ServiceState::StartPending);
  EXPECT_EQ(reports[1].state, ServiceState::StartPending);
  EXPECT_EQ(reports[0].controlsAccepted, 0u);
  EXPECT_EQ(reports[2].controlsAccepted, 0x7u);  // stop, pause and continue, shutdown
  for (const auto& r : reports) {
    EXPECT_EQ(r.waitHintMs, 5000u);
    EXPECT_EQ(r.win32ExitCode, 0u);
  }
  os.host->Control(platform::kControlStop);
  Join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(os.host->States().back(), ServiceState::Stopped);
  EXPECT_EQ(module->FWatchList, nullptr);
  EXPECT_FALSE(module->Timer1.Enabled());
}

TEST_F(ServiceFixture, PausedSilencesBeepsWhileSupervisionGoesOn) {
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  os.host->Control(platform::kControlPause);
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Paused));
  const int beeps = os.sound->shortBeeps;
  const std::size_t launches = os.console->LaunchCount();
  ASSERT_TRUE(Eventually([&] { return os.console->LaunchCount() > launches + 1; }));
  EXPECT_EQ(os.sound->shortBeeps, beeps);

  // An interrogate while paused wakes the loop; the state stays paused.
  const std::size_t before = os.host->Reports().size();
  os.host->Control(platform::kControlInterrogate);
  ASSERT_TRUE(os.host->WaitForReports(before + 1));
  EXPECT_EQ(os.host->States().back(), ServiceState::Paused);
  EXPECT_TRUE(Eventually([&] { return os.sound->shortBeeps > beeps + 2; }));

  os.host->Control(platform::kControlContinue);
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  auto states = os.host->States();
  EXPECT_EQ(std::vector<ServiceState>(states.begin() + 2, states.end()),
            (std::vector<ServiceState>{ServiceState::Running, ServiceState::PausePending, ServiceState::Paused,
                                       ServiceState::Paused, ServiceState::ContinuePending,
                                       ServiceState::Running}));
}

TEST_F(ServiceFixture, ShutdownEndsWithoutTheStopHandler) {
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  os.host->Control(platform::kControlShutdown);
  Join();
  auto states = os.host->States();
  EXPECT_EQ(std::vector<ServiceState>(states.end() - 2, states.end()),
            (std::vector<ServiceState>{ServiceState::StopPending, ServiceState::Stopped}));
  EXPECT_NE(module->FWatchList, nullptr);  // released only when the process ends
}

TEST_F(ServiceFixture, UnknownCodeIsAcceptedAndChangesNothing) {
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  os.host->Control(200);
  os.host->Control(platform::kControlInterrogate);
  ASSERT_TRUE(os.host->WaitForReports(4));
  EXPECT_EQ(os.host->States().back(), ServiceState::Running);
  EXPECT_EQ(os.host->Reports().size(), 4u);
}

struct FailureCase {
  std::uint32_t code;
  const char* entry;
  std::vector<ServiceState> tail;
};

TEST_F(ServiceFixture, AFailingRequestIsLoggedAndThePreviousStateReportedAgain) {
  Create();
  module->OnPause = [](framework::TService*, bool&) { throw std::runtime_error("pause broke"); };
  module->OnStop = [](framework::TService*, bool&) { throw std::runtime_error("stop broke"); };
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  for (const FailureCase& c :
       {FailureCase{platform::kControlPause, "SVessik|Service failed on pause: pause broke",
                    {ServiceState::PausePending, ServiceState::Running}},
        FailureCase{platform::kControlStop, "SVessik|Service failed on stop: stop broke",
                    {ServiceState::StopPending, ServiceState::Running}}}) {
    const std::size_t before = os.host->Reports().size();
    os.host->Control(c.code);
    ASSERT_TRUE(os.host->WaitForReports(before + 2));
    auto states = os.host->States();
    EXPECT_EQ(std::vector<ServiceState>(states.begin() + static_cast<long>(before), states.end()), c.tail);
    EXPECT_EQ(os.eventLog->Entries().back(), c.entry);
  }
  module->OnStop = [this](framework::TService* s, bool& stopped) { module->ServiceStop(s, stopped); };
}

TEST_F(ServiceFixture, AFailingStartIsLoggedAndTheServiceStops) {
  Create();
  module->OnStart = [](framework::TService*, bool&) { throw std::runtime_error("no timer"); };
  Serve();
  Join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(os.host->States(), (std::vector<ServiceState>{ServiceState::StartPending,
                                                         ServiceState::StartPending, ServiceState::Stopped}));
  EXPECT_EQ(os.eventLog->Entries(), std::vector<std::string>{"SVessik|Service failed on start: no timer"});
  EXPECT_EQ(os.sound->longBeeps, 0);
}

TEST_F(ServiceFixture, AFailingTickIsLoggedUnderTheExecutableAndTheNextTickRuns) {
  os.processes->fault = [](const std::string& call) {
    if (call == "TakeSnapshot") throw std::runtime_error("snapshot exploded");
  };
  Serve();
  ASSERT_TRUE(Eventually([&] { return os.eventLog->Entries().size() >= 2; }));
  EXPECT_EQ(os.eventLog->Entries()[0], "Vessik.exe|snapshot exploded");
}

// A program that cannot be started is logged under the executable's name
// once, not on every attempt.
TEST_F(ServiceFixture, AFailedStartIsLoggedOnceUnderTheExecutable) {
  os.console->createSucceeds = false;
  Serve();
  ASSERT_TRUE(Eventually([&] { return os.console->LaunchCount() >= 3; }));
  EXPECT_EQ(os.eventLog->Entries(),
            std::vector<std::string>{"Vessik.exe|The program of [Panel] could not be started: error 2 (The system "
                                     "cannot find the file specified). Command line: C:\\Apps\\panel.exe"});
}

TEST_F(ServiceFixture, NotStartedByTheManagerLogsTheDispatcherErrorAndExitsZero) {
  os.host->dispatcherError = 1063;
  Serve();
  Join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(os.eventLog->Entries(), std::vector<std::string>{"Vessik.exe|System error 1063"});
}

TEST_F(ServiceFixture, ControlCallbackReachesTheModuleOnlyOnceCreated) {
  Create();
  EXPECT_EQ(SVessik, module);
  EXPECT_EQ(module->FDelayTicks, 0);
  ASSERT_NE(module->FWatchList, nullptr);
  EXPECT_EQ(module->FWatchList->Count(), 1u);
}

struct SwitchRun {
  std::vector<std::string> args;
  platform::HostResult::Kind result;
  int exitCode;
  std::vector<std::string> messages;
  std::size_t unhandled;
};

TEST_F(ServiceFixture, InstallAndUninstallShowTheirOutcome) {
  using Kind = platform::HostResult::Kind;
  const std::string exists = "Win32 Error.  Code: 1073.\nThe specified service already exists";
  for (const SwitchRun& run : std::vector<SwitchRun>{
           {{"/INSTALL"}, Kind::Ok, 0, {"Information|Service installed successfully"}, 0},
           {{"/INSTALL", "/SILENT"}, Kind::Ok, 0, {}, 0},
           {{"-install", "-silent"}, Kind::Failed, 0,
            {"Error|Service \"Vessik\" failed to install with error: \"" + exists + "\""}, 0},
           {{"/INSTALL"}, Kind::ManagerUnavailable, 1, {}, 1},
           {{"/UNINSTALL"}, Kind::Ok, 0, {"Information|Service uninstalled successfully"}, 0},
           {{"/UNINSTALL", "/SILENT"}, Kind::Failed, 0,
            {"Error|Service \"Vessik\" failed to uninstall with error: \"Win32 Error.  Code: 1073.\n"
             "The specified service already exists\""},
            0},
           {{"/UNINSTALL", "/SILENT"}, Kind::ManagerUnavailable, 1, {}, 1}}) {
    fakes::FakeOs fresh{OpenerFor(kWatchPanel)};
    fresh.host->installResult = {run.result, 1073};
    fresh.host->uninstallResult = {run.result, 1073};
    framework::TServiceApplication application(fresh.bindings);
    application.Initialize();
    TSVessik* created = nullptr;
    application.CreateForm(created);
    EXPECT_EQ(application.Run(run.args), run.exitCode) << run.args[0];
    EXPECT_EQ(fresh.host->messages, run.messages) << run.args[0];
    EXPECT_EQ(fresh.host->unhandled.size(), run.unhandled) << run.args[0];
  }
}

TEST_F(ServiceFixture, InstallRegistersTheDeclaredSettings) {
  Create();
  ASSERT_EQ(app->Run({"/INSTALL", "/SILENT"}), 0);
  ASSERT_EQ(os.host->installed.size(), 1u);
  const platform::ServiceRegistration& r = os.host->installed[0];
  EXPECT_EQ(r.name, "SVessik");
  EXPECT_EQ(r.displayName, "Vessik");
  EXPECT_EQ(r.binaryPath, "\"C:\\Program Files\\Vessik\\Vessik.exe\"");
  EXPECT_TRUE(r.ownProcess);
  EXPECT_FALSE(r.interactive);
  EXPECT_TRUE(r.autoStart);
  EXPECT_TRUE(r.normalErrorControl);
  EXPECT_TRUE(r.account.empty() && r.password.empty() && r.loadGroup.empty() && r.dependencies.empty());
}

// A refused configuration reads as empty, and the reason is one entry under
// the service's name.
TEST_F(ServiceFixture, AConfigurationTheOpenerRefusesIsLoggedAndReadsEmpty) {
  fakes::FakeOs refused{[](const std::string& path) {
    return platform::OpenedProfile{std::make_unique<FakeProfile>(), path + " is not safe"};
  }};
  framework::TServiceApplication application(refused.bindings);
  TSVessik* created = nullptr;
  application.CreateForm(created);
  ASSERT_NE(created->FWatchList, nullptr);
  EXPECT_EQ(created->FWatchList->Count(), 0u);
  EXPECT_EQ(refused.eventLog->Entries(),
            std::vector<std::string>{"SVessik|c:\\Vessik\\Vessik.ini is not safe"});
}

// Securing the configuration's folder is a step of its own after the
// registration: only a successful one takes it, and a failure is logged
// without changing the outcome the operator sees.
TEST_F(ServiceFixture, InstallSecuresTheConfigurationFolderAfterRegistering) {
  using Kind = platform::HostResult::Kind;
  for (const auto& [result, problem, secured, entries] :
       std::vector<std::tuple<Kind, std::string, int, std::vector<std::string>>>{
           {Kind::Ok, "", 1, {}},
           {Kind::Ok, "cannot secure", 1, {"SVessik|cannot secure"}},
           {Kind::Failed, "", 0, {}},
           {Kind::ManagerUnavailable, "", 0, {}}}) {
    fakes::FakeOs fresh{OpenerFor(kWatchPanel)};
    int calls = 0;
    fresh.bindings.secureConfigurationFolder = [&, problem = problem] {
      ++calls;
      return problem;
    };
    fresh.host->installResult = {result, 5};
    framework::TServiceApplication application(fresh.bindings);
    TSVessik* created = nullptr;
    application.CreateForm(created);
    application.Run({"/INSTALL", "/SILENT"});
    EXPECT_EQ(calls, secured);
    EXPECT_EQ(fresh.eventLog->Entries(), entries);
  }
}

}  // namespace
