// The service module under the framework, driven through a control manager
// in memory: states, accepted controls, the beep loop, handler failures and
// the registration switches.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "app/uVessik.h"
#include "fakes/fake_os.h"
#include "platform/message_ids.h"

namespace {

using platform::ServiceState;
using fakes::FakeProfile;

// Runs the service module on a fake operating system that records reported states, launches,
// beeps, log entries and message boxes. ServiceFixture runs the main loop on a second thread,
// while the test thread sends control codes and waits for reports before it asserts. Order
// matters: a changed profile opener must be in place before Create, which reads the configuration,
// and exitCode may be read only after Join. Tests that need several runs, other bindings or the
// module's end of life build their own FakeOs and application. Each opening of a profile gets a
// new FakeProfile from the copied sections.
platform::ProfileOpener OpenerFor(std::vector<FakeProfile::Section> sections) {
  return [sections](const std::string&) {
    return platform::OpenedProfile{std::make_unique<FakeProfile>(sections), ""};
  };
}

// A StartDelay of 0 lets the checks begin at once, so tests can wait for launches.
const std::vector<FakeProfile::Section> kWatchPanel = {
    {"OPTIONS", {{"StartDelay", "0"}}}, {"Panel", {{"exe", "C:\\Apps\\panel.exe"}}}};

// Waits, generously, until `done` holds.
template <typename Pred>
bool Eventually(Pred done) {
  // Gives up after 3000 sleeps of 10 ms, at least 30 seconds. The condition is asked once more at
  // the end, so it must bear being called repeatedly.
  for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

struct ServiceFixture : testing::Test {
  // Declared before app, so it is destroyed after it and the application never outlives the system
  // it runs on.
  fakes::FakeOs os{OpenerFor(kWatchPanel)};
  std::unique_ptr<framework::TServiceApplication> app;
  // Points to the module that CreateForm made; the fixture does not delete it.
  TSVessik* module = nullptr;
  std::thread mainThread;
  // Written by the main loop's thread when Run returns; -1 shows that it has not returned yet.
  int exitCode = -1;

  // CreateForm opens the profile, so a test that wants another configuration sets
  // os.bindings.openProfile before this runs.
  void Create() {
    app = std::make_unique<framework::TServiceApplication>(os.bindings);
    app->Initialize();
    app->CreateForm(SVessik);
    module = SVessik;
    // Short ticks let several checks pass within one test.
    module->Timer1.SetInterval(std::chrono::milliseconds(5));
  }
  // Serves the service as the process would, the main loop on its own thread.
  void Serve() {
    // A test that replaces handlers calls Create itself first; that module is then kept.
    if (!app) Create();
    mainThread = std::thread([this] { exitCode = app->Run({}); });
  }
  void Join() {
    // A thread can be joined only once; the check lets TearDown follow a test that has already
    // joined.
    if (mainThread.joinable()) mainThread.join();
  }
  // Serves until running, sends a shutdown and waits for the end; the last
  // two states reported.
  std::vector<ServiceState> ShutDown() {
    Serve();
    // The result is kept, not asserted, so that the shutdown and the join happen even when the
    // service never got to run.
    const bool running = os.host->WaitForState(ServiceState::Running);
    os.host->Control(platform::kControlShutdown);
    Join();
    // An empty result fails the caller's comparison. Otherwise Running had at least one pending
    // state before it, so the two steps back from the end stay inside the vector.
    if (!running) return {};
    auto states = os.host->States();
    return std::vector<ServiceState>(states.end() - 2, states.end());
  }
  // Stops the service when a test ends early or leaves it serving. Without the stop the join would
  // wait forever, and destroying a thread that is still joinable ends the whole test program.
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
  // Beeps and ticks add no reports, so the count stays at three until a control arrives.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].state, ServiceState::StartPending);
  EXPECT_EQ(reports[1].state, ServiceState::StartPending);
  EXPECT_EQ(reports[0].controlsAccepted, 0u);
  // The mask is 1 + 2 + 4; while the start is pending it is 0, so the manager sends none of these
  // yet.
  EXPECT_EQ(reports[2].controlsAccepted, 0x7u);  // stop, pause and continue, shutdown
  for (const auto& r : reports) {
    EXPECT_EQ(r.waitHintMs, 5000u);
    EXPECT_EQ(r.win32ExitCode, 0u);
  }
  os.host->Control(platform::kControlStop);
  Join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(os.host->States().back(), ServiceState::Stopped);
  // A stop releases the watch list and disables the timer; a shutdown, tested below, leaves the
  // list in place.
  EXPECT_EQ(module->FWatchList, nullptr);
  EXPECT_FALSE(module->Timer1.Enabled());
}

// The agent is asked while an entry has HangSeconds, and ended with the
// checks.
TEST_F(ServiceFixture, TheWindowProbeIsAskedWithHangSecondsAndStoppedWithTheService) {
  // Set before Serve, because Serve calls Create and that reads the profile. Only HangSeconds
  // differs from kWatchPanel.
  os.bindings.openProfile =
      OpenerFor({{"OPTIONS", {{"StartDelay", "0"}}}, {"Panel", {{"exe", "C:\\Apps\\panel.exe"}, {"HangSeconds", "10"}}}});
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  ASSERT_TRUE(Eventually([&] { return os.windowProbe->probes > 2; }));
  EXPECT_EQ(os.windowProbe->stops, 0);
  os.host->Control(platform::kControlStop);
  Join();
  // Read after Join, so the count is final: exactly one stop, however many probes were made.
  EXPECT_EQ(os.windowProbe->stops, 1);
}

TEST_F(ServiceFixture, WithoutHangSecondsNoAgentIsAsked) {
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  // A second launch proves that checks have run; without this wait, zero probes would prove
  // nothing.
  ASSERT_TRUE(Eventually([&] { return os.console->LaunchCount() > 1; }));
  EXPECT_EQ(os.windowProbe->probes, 0);
}

// Each tick handled tells the manager the service is alive, the start
// delay's steps too.
TEST_F(ServiceFixture, EveryTickReportsTheServiceAlive) {
  // The delay is long enough that no launch is due by the time four ticks have been reported.
  os.bindings.openProfile = OpenerFor({{"OPTIONS", {{"StartDelay", "1000"}}}, {"Panel", {{"exe", "C:\\p.exe"}}}});
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  EXPECT_TRUE(Eventually([&] { return os.host->aliveReports > 3; }));
  EXPECT_EQ(os.console->LaunchCount(), 0u) << "still in its start delay";
  os.host->Control(platform::kControlStop);
  Join();
}

TEST_F(ServiceFixture, PausedSilencesBeepsWhileSupervisionGoesOn) {
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  os.host->Control(platform::kControlPause);
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Paused));
  // Taken only after Paused was reported; later beeps would be the loop's fault, not the tail of
  // the running state.
  const int beeps = os.sound->shortBeeps;
  const std::size_t launches = os.console->LaunchCount();
  // Asks for two more launches, so one already under way when the count was read is not enough.
  ASSERT_TRUE(Eventually([&] { return os.console->LaunchCount() > launches + 1; }));
  EXPECT_EQ(os.sound->shortBeeps, beeps);
  // Its checks go on, and so does what tells the manager they do.
  const int alive = os.host->aliveReports;
  EXPECT_TRUE(Eventually([&] { return os.host->aliveReports > alive + 2; }));

  // An interrogate while paused wakes the loop; the state stays paused.
  const std::size_t before = os.host->Reports().size();
  os.host->Control(platform::kControlInterrogate);
  ASSERT_TRUE(os.host->WaitForReports(before + 1));
  EXPECT_EQ(os.host->States().back(), ServiceState::Paused);
  // The beeps come back although the last reported state is still Paused: it is the woken loop
  // that beeps, whatever the state says.
  EXPECT_TRUE(Eventually([&] { return os.sound->shortBeeps > beeps + 2; }));

  os.host->Control(platform::kControlContinue);
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  auto states = os.host->States();
  // Leaves out the two StartPending reports. The second Paused is the answer to the interrogate.
  EXPECT_EQ(std::vector<ServiceState>(states.begin() + 2, states.end()),
            (std::vector<ServiceState>{ServiceState::Running, ServiceState::PausePending, ServiceState::Paused,
                                       ServiceState::Paused, ServiceState::ContinuePending,
                                       ServiceState::Running}));
}

TEST_F(ServiceFixture, ShutdownEndsWithoutTheStopHandler) {
  Create();
  // Set between Create and Serve, so it is in place before the main loop starts.
  module->OnStop = [](framework::TService*, bool&) { FAIL() << "a shutdown ran the stop handler"; };
  EXPECT_EQ(ShutDown(), (std::vector<ServiceState>{ServiceState::StopPending, ServiceState::Stopped}));
  EXPECT_NE(module->FWatchList, nullptr);  // released only when the process ends
}

TEST_F(ServiceFixture, UnknownCodeIsAcceptedAndChangesNothing) {
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  os.host->Control(200);
  os.host->Control(platform::kControlInterrogate);
  // Three reports from the start and one for the interrogate make four; a report for code 200
  // would make five.
  ASSERT_TRUE(os.host->WaitForReports(4));
  EXPECT_EQ(os.host->States().back(), ServiceState::Running);
  EXPECT_EQ(os.host->Reports().size(), 4u);
}

using Handler = std::function<void(framework::TService*, bool&)>;

// A request whose handler throws or declines: the pending state, then the
// state from before it again; only a throw is logged.
struct FailureCase {
  // A pointer to the member, so one loop can swap OnPause, OnContinue or OnStop.
  Handler framework::TService::*event;
  Handler handler;
  std::uint32_t code;
  // Only the log entries this request adds, not the whole log.
  std::vector<std::string> entries;
  // The states the request itself reports; the loop adds the interrogate's answer.
  std::vector<ServiceState> tail;
};

TEST_F(ServiceFixture, AFailingRequestIsLoggedAndThePreviousStateReportedAgain) {
  const Handler breaks = [](framework::TService*, bool&) { throw std::runtime_error("broke"); };
  const Handler declines = [](framework::TService*, bool& agreed) { agreed = false; };
  using framework::TService;
  Create();
  Serve();
  ASSERT_TRUE(os.host->WaitForState(ServiceState::Running));
  // All rows share one running service, so each must leave it in Running for the next. Continue is
  // sent without a pause before it and still passes through ContinuePending.
  for (const FailureCase& c : std::vector<FailureCase>{
           {&TService::OnPause, breaks, platform::kControlPause, {"SVessik|Service failed on pause: broke"},
            {ServiceState::PausePending, ServiceState::Running}},
           {&TService::OnPause, declines, platform::kControlPause, {},
            {ServiceState::PausePending, ServiceState::Running}},
           {&TService::OnContinue, breaks, platform::kControlContinue,
            {"SVessik|Service failed on continue: broke"},
            {ServiceState::ContinuePending, ServiceState::Running}},
           {&TService::OnStop, breaks, platform::kControlStop, {"SVessik|Service failed on stop: broke"},
            {ServiceState::StopPending, ServiceState::Running}},
           {&TService::OnStop, declines, platform::kControlStop, {},
            {ServiceState::StopPending, ServiceState::Running}}}) {
    // Put back at the end of the row: the stop that TearDown sends needs the module's own OnStop.
    const Handler kept = (*module).*c.event;
    (*module).*c.event = c.handler;
    // Both counts mark where this row begins, so the comparisons below skip what earlier rows
    // reported or logged.
    const std::size_t reports = os.host->Reports().size();
    const std::size_t entries = os.eventLog->Entries().size();
    os.host->Control(c.code);
    // The pending state and the return to the previous one; the interrogate then brings the third.
    // For a failed pause that is PausePending, Running, Running.
    ASSERT_TRUE(os.host->WaitForReports(reports + 2));
    // An interrogate after it shows the service still serves requests.
    os.host->Control(platform::kControlInterrogate);
    ASSERT_TRUE(os.host->WaitForReports(reports + 3));
    (*module).*c.event = kept;
    std::vector<ServiceState> tail = c.tail;
    tail.push_back(ServiceState::Running);
    auto states = os.host->States();
    EXPECT_EQ(std::vector<ServiceState>(states.begin() + static_cast<long>(reports), states.end()), tail)
        << c.code;
    auto logged = os.eventLog->Entries();
    EXPECT_EQ(std::vector<std::string>(logged.begin() + static_cast<long>(entries), logged.end()), c.entries)
        << c.code;
  }
}

// A shutdown ends the service even when its handler throws: the entry names
// the request, and the state before it is not reported again.
TEST_F(ServiceFixture, AFailingShutdownIsLoggedAndStillEnds) {
  Create();
  // This handler has no flag to decline with, so a throw is the only way it can fail.
  module->OnShutdown = [](framework::TService*) { throw std::runtime_error("broke"); };
  EXPECT_EQ(ShutDown(), (std::vector<ServiceState>{ServiceState::StopPending, ServiceState::Stopped}));
  EXPECT_EQ(os.eventLog->Entries().back(), "SVessik|Service failed on shutdown: broke");
  EXPECT_EQ(os.eventLog->MessageIds().back(), platform::kHandlerFailedMessageId);
}

TEST_F(ServiceFixture, AFailingStartIsLoggedAndTheServiceStops) {
  Create();
  module->OnStart = [](framework::TService*, bool&) { throw std::runtime_error("no timer"); };
  Serve();
  // No control is sent: the service has to end by itself, or the join would not return.
  Join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(os.host->States(), (std::vector<ServiceState>{ServiceState::StartPending,
                                                         ServiceState::StartPending, ServiceState::Stopped}));
  EXPECT_EQ(os.eventLog->Entries(), std::vector<std::string>{"SVessik|Service failed on start: no timer"});
  // A service that starts well gives one long beep, so none may sound here.
  EXPECT_EQ(os.sound->longBeeps, 0);
}

TEST_F(ServiceFixture, AFailingTickIsLoggedUnderTheExecutableAndTheNextTickRuns) {
  // Set before Serve, as the main loop's thread calls it. Only the snapshot throws, so a check
  // breaks off while the service around it goes on.
  os.processes->fault = [](const std::string& call) {
    if (call == "TakeSnapshot") throw std::runtime_error("snapshot exploded");
  };
  Serve();
  // The second entry can only come from a later tick, so the first exception did not end the loop.
  ASSERT_TRUE(Eventually([&] { return os.eventLog->Entries().size() >= 2; }));
  EXPECT_EQ(os.eventLog->Entries()[0], "Vessik.exe|snapshot exploded");
  EXPECT_EQ(os.eventLog->MessageIds()[0], platform::kCheckFailedMessageId);
}

// A program that cannot be started is logged under the executable's name
// once, not on every attempt.
TEST_F(ServiceFixture, AFailedStartIsLoggedOnceUnderTheExecutable) {
  os.console->createSucceeds = false;
  Serve();
  // Failed attempts count as launches here. Three of them must still leave a single entry.
  ASSERT_TRUE(Eventually([&] { return os.console->LaunchCount() >= 3; }));
  EXPECT_EQ(os.eventLog->EntriesWithId(platform::kLaunchFailedMessageId),
            std::vector<std::string>{"Vessik.exe|The program of [Panel] could not be started: error 2 (The system "
                                     "cannot find the file specified). Command line: C:\\Apps\\panel.exe"});
}

TEST_F(ServiceFixture, NotStartedByTheManagerLogsTheDispatcherErrorAndExitsZero) {
  // The Windows error a process gets from the dispatcher when the service manager did not start
  // it. Run then returns without a control being sent.
  os.host->dispatcherError = 1063;
  Serve();
  Join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(os.eventLog->Entries(), std::vector<std::string>{"Vessik.exe|System error 1063"});
  EXPECT_EQ(os.eventLog->MessageIds(), std::vector<std::string>{platform::kNotServedMessageId});
}

// The host may call the control callback at any time, on its own thread. It
// reaches the module through SVessik, which is unset while the module is
// being created and again once the module is gone, so an early or a late
// code reaches no half-made or freed module.
TEST_F(ServiceFixture, ControlCallbackReachesTheModuleOnlyWhileItExists) {
  bool opened = false;
  TSVessik* seenWhileCreating = nullptr;
  // The opener runs inside CreateForm, which makes it the place to see what SVessik holds while
  // the module is half made.
  fakes::FakeOs fresh{[&](const std::string&) {
    opened = true;
    seenWhileCreating = SVessik;
    return platform::OpenedProfile{std::make_unique<FakeProfile>(kWatchPanel), ""};
  }};
  // Kept outside the block, so it can still be called once the application is gone.
  platform::ControlCallback callback = nullptr;
  {
    framework::TServiceApplication application(fresh.bindings);
    application.Initialize();
    application.CreateForm(SVessik);
    ASSERT_TRUE(opened);
    EXPECT_EQ(seenWhileCreating, nullptr);
    ASSERT_NE(SVessik, nullptr);
    callback = SVessik->GetServiceController();
    std::thread served([&] { application.Run({}); });
    const bool running = fresh.host->WaitForState(ServiceState::Running);
    // Called directly, as the host would call it, instead of through the fake's Control.
    callback(platform::kControlStop);
    // Joined before the assertion: a failing ASSERT returns at once, and leaving the block with a
    // joinable thread would end the program.
    served.join();
    ASSERT_TRUE(running);
    EXPECT_EQ(fresh.host->States().back(), ServiceState::Stopped);
    EXPECT_EQ(SVessik->FWatchList, nullptr);
  }
  EXPECT_EQ(SVessik, nullptr);
  const std::size_t reports = fresh.host->Reports().size();
  // With SVessik unset this late code must go nowhere, so the number of reports stays the same.
  callback(platform::kControlInterrogate);
  EXPECT_EQ(fresh.host->Reports().size(), reports);
}

struct SwitchRun {
  std::vector<std::string> args;
  // Given to the fake for both installing and uninstalling; the switch decides which one is used.
  platform::HostResult::Kind result;
  int exitCode;
  std::vector<std::string> messages;
  // How many errors reach the host's handler for unhandled ones instead of a message box.
  std::size_t unhandled;
};

TEST_F(ServiceFixture, InstallAndUninstallShowTheirOutcome) {
  using Kind = platform::HostResult::Kind;
  const std::string exists = "Win32 Error.  Code: 1073.\nThe specified service already exists";
  // /SILENT drops the success message but not the error box. A failed request still exits with 0;
  // only a missing manager gives 1, with no box and one unhandled error. The third row shows that
  // a dash and small letters work as well.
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
    // The code 1073 is set for every row, but it appears in a message only when the result is
    // Failed.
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
  // Runs on the test's own thread, because a registration switch returns without serving.
  ASSERT_EQ(app->Run({"/INSTALL", "/SILENT"}), 0);
  ASSERT_EQ(os.host->installed.size(), 1u);
  const platform::ServiceRegistration& r = os.host->installed[0];
  EXPECT_EQ(r.name, "SVessik");
  EXPECT_EQ(r.displayName, "Vessik");
  // Quoted, since the path holds a blank.
  EXPECT_EQ(r.binaryPath, "\"C:\\Program Files\\Vessik\\Vessik.exe\"");
  EXPECT_TRUE(r.ownProcess);
  EXPECT_FALSE(r.interactive);
  EXPECT_TRUE(r.autoStart);
  EXPECT_TRUE(r.normalErrorControl);
  EXPECT_TRUE(r.account.empty() && r.password.empty() && r.loadGroup.empty() && r.dependencies.empty());
  EXPECT_EQ(r.restartAfterFailureSeconds, 5u);
  // Two sources, because handler failures are logged under SVessik and failed checks and launches
  // under the executable's name.
  EXPECT_EQ(r.eventSources, (std::vector<std::string>{"SVessik", os.bindings.executableFileName}));
}

TEST_F(ServiceFixture, UninstallRemovesTheServiceAndItsEventSources) {
  Create();
  ASSERT_EQ(app->Run({"/UNINSTALL", "/SILENT"}), 0);
  ASSERT_EQ(os.host->uninstalled.size(), 1u);
  EXPECT_EQ(os.host->uninstalled[0].name, "SVessik");
  // The same two names that the install registers, so none stays behind.
  EXPECT_EQ(os.host->uninstalled[0].eventSources,
            (std::vector<std::string>{"SVessik", os.bindings.executableFileName}));
}

// A refused configuration reads as empty, and the reason is one entry under
// the service's name.
TEST_F(ServiceFixture, AConfigurationTheOpenerRefusesIsLoggedAndReadsEmpty) {
  fakes::FakeOs refused{[](const std::string& path) {
    // A profile without sections together with a reason; the reason is what makes this a refusal
    // and not just an empty file.
    return platform::OpenedProfile{std::make_unique<FakeProfile>(), path + " is not safe"};
  }};
  framework::TServiceApplication application(refused.bindings);
  TSVessik* created = nullptr;
  application.CreateForm(created);
  // The list must exist even when nothing could be read; the count below relies on it.
  ASSERT_NE(created->FWatchList, nullptr);
  EXPECT_EQ(created->FWatchList->Count(), 0u);
  EXPECT_EQ(refused.eventLog->Entries(),
            std::vector<std::string>{"SVessik|c:\\Vessik\\Vessik.ini is not safe"});
  EXPECT_EQ(refused.eventLog->MessageIds(), std::vector<std::string>{platform::kConfigurationRefusedMessageId});
}

// The configuration's folder is secured before the service is registered,
// also where it is registered already (an install repairs an older one). A
// folder that could not be secured fails the install: nothing is registered,
// the error box says why (also with /SILENT, like every failed install) and
// one entry is logged. Without the manager nothing is touched.
TEST_F(ServiceFixture, InstallSecuresTheConfigurationFolderBeforeRegistering) {
  using Kind = platform::HostResult::Kind;
  const std::string exists = "Win32 Error.  Code: 1073.\nThe specified service already exists";
  const struct {
    Kind result;
    std::vector<std::string> args;
    std::string problem;
    // Expected calls of the securing hook. Without the manager it is 0, so the manager is tried
    // first.
    int secured;
    // Counts registrations that reached the manager, refused ones too: the Failed row expects 1.
    std::size_t registered;
    std::vector<std::string> entries;
    std::vector<std::string> messages;
  } runs[] = {
      {Kind::Ok, {"/INSTALL", "/SILENT"}, "", 1, 1, {}, {}},
      {Kind::Ok, {"/INSTALL"}, "", 1, 1, {}, {"Information|Service installed successfully"}},
      {Kind::Ok, {"/INSTALL", "/SILENT"}, "cannot secure", 1, 0, {"SVessik|cannot secure"},
       {"Error|Service \"Vessik\" failed to install with error: \"cannot secure\""}},
      {Kind::Ok, {"/INSTALL"}, "cannot secure", 1, 0, {"SVessik|cannot secure"},
       {"Error|Service \"Vessik\" failed to install with error: \"cannot secure\""}},
      {Kind::Failed, {"/INSTALL"}, "", 1, 1, {},
       {"Error|Service \"Vessik\" failed to install with error: \"" + exists + "\""}},
      {Kind::ManagerUnavailable, {"/INSTALL"}, "", 0, 0, {}, {}},
  };
  for (const auto& run : runs) {
    fakes::FakeOs fresh{OpenerFor(kWatchPanel)};
    int calls = 0;
    // The problem is copied into the hook, while the counter is shared by reference so the test
    // can read it afterwards.
    fresh.bindings.secureConfigurationFolder = [&, problem = run.problem] {
      ++calls;
      return problem;
    };
    fresh.host->installResult = {run.result, 1073};
    framework::TServiceApplication application(fresh.bindings);
    TSVessik* created = nullptr;
    application.CreateForm(created);
    const int status = application.Run(run.args);
    const std::string label = run.args.back() + " " + run.problem;
    // A folder that could not be secured still exits with 0; only the missing manager gives 1.
    EXPECT_EQ(status, run.result == Kind::ManagerUnavailable ? 1 : 0) << label;
    EXPECT_EQ(calls, run.secured) << label;
    EXPECT_EQ(fresh.host->installed.size(), run.registered) << label;
    EXPECT_EQ(fresh.eventLog->Entries(), run.entries) << label;
    EXPECT_EQ(fresh.host->messages, run.messages) << label;
  }
}

// A control character in the program's path would end up unescaped in the
// service manager's configuration (a line feed ends systemd's ExecStart=
// line): such a path fails the install, shown escaped, with nothing
// registered and the folder left alone.
TEST_F(ServiceFixture, InstallRefusesAProgramPathWithAControlCharacter) {
  // One path each with a line feed, a tab and an escape character.
  for (const std::string& path : {std::string("/opt/a\nExecStartPre=/bin/evil/vessik"),
                                  std::string("/opt/tab\there/vessik"), std::string("/opt/esc\x1b[2J/vessik")}) {
    fakes::FakeOs fresh{OpenerFor(kWatchPanel)};
    fresh.host->executablePath = path;
    int secured = 0;
    fresh.bindings.secureConfigurationFolder = [&] {
      ++secured;
      return std::string();
    };
    framework::TServiceApplication application(fresh.bindings);
    TSVessik* created = nullptr;
    application.CreateForm(created);
    EXPECT_EQ(application.Run({"/INSTALL", "/SILENT"}), 0);
    EXPECT_TRUE(fresh.host->installed.empty());
    // The path is checked before the folder is touched, so the hook is not called at all.
    EXPECT_EQ(secured, 0);
    ASSERT_EQ(fresh.host->messages.size(), 1u);
    const std::string& box = fresh.host->messages[0];
    // Searching backwards from position 0 can only match at the start, so this tests how the box
    // begins.
    EXPECT_EQ(box.rfind("Error|Service \"Vessik\" failed to install with error: \"The program's path \"", 0), 0u)
        << box;
    EXPECT_NE(box.find("holds a control character"), std::string::npos) << box;
    // Line feeds are let through because a message may hold its own. The cast matters where char
    // is signed: a byte from 80 up would be negative and count as a control character.
    for (char c : box) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << box;
  }
  fakes::FakeOs fresh{OpenerFor(kWatchPanel)};
  // Two control characters in one path, to pin the exact form shown: the line feed as \n and the
  // escape character as \x1b.
  fresh.host->executablePath = "/opt/a\nb\x1b/vessik";
  framework::TServiceApplication application(fresh.bindings);
  TSVessik* created = nullptr;
  application.CreateForm(created);
  application.Run({"/INSTALL"});
  ASSERT_EQ(fresh.host->messages.size(), 1u);
  EXPECT_NE(fresh.host->messages[0].find("\"/opt/a\\nb\\x1b/vessik\""), std::string::npos) << fresh.host->messages[0];
}

}  // namespace
