// Starting a program as the console user: the token, the working directory
// (given or the service's own), the user's environment, and failures.
#include "platform/win32/console/wts_console_session.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "check.h"
#include "support.h"

namespace {

using platform::LaunchOptions;
using platform::win32::WinConsoleSession;

// The console user's token for the length of a scope.
class Entries final : public platform::EventLog {
 public:
  void ReportError(const std::string& source, const std::string& text) override {
    std::printf("  entry %s: %s\n", source.c_str(), text.c_str());
  }
};

struct ConsoleToken {
  Entries log;
  WinConsoleSession session{log, "console_session_test.exe"};
  std::unique_ptr<platform::ConsoleUser> token = session.QueryConsoleUser();
};

std::string CurrentFolder() {
  char folder[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryA(MAX_PATH, folder);
  return folder;
}

std::string WithoutTrailingBackslash(std::string folder) {
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

// The helper's record of where it ran: "cwd=..." and "USERPROFILE=..." lines.
std::string Field(const std::string& record, const std::string& name) {
  const auto start = record.find(name + "=");
  if (start == std::string::npos) return "<missing>";
  const auto value = start + name.size() + 1;
  return record.substr(value, record.find('\n', value) - value);
}

void TokenOfTheConsoleUser(wintest::T& t) {
  ConsoleToken console;
  CHECK(console.token != nullptr);
}

void LaunchInWorkingDirectory(wintest::T& t) {
  struct Variant {
    bool giveDirectory;
  };
  for (const Variant v : {Variant{true}, Variant{false}}) {
    wintest::TempDir dir;
    const std::string record = dir.File("record.txt");
    ConsoleToken console;
    if (!CHECK(console.token != nullptr)) return;
    LaunchOptions options;
    options.commandLine =
        wintest::Quoted(wintest::HelperPath()) + " record " + wintest::Quoted(record);
    if (v.giveDirectory) options.workingDirectory = dir.Path();
    CHECK(console.session.Launch(*console.token, options).started != nullptr);
    if (!CHECK(wintest::WaitForFile(record, 60))) continue;
    const std::string text = wintest::ReadTextFile(record);
    const std::string expected = v.giveDirectory ? dir.Path() : CurrentFolder();
    CHECK(wintest::SameText(WithoutTrailingBackslash(Field(text, "cwd")),
                            WithoutTrailingBackslash(expected)));
    CHECK(!Field(text, "USERPROFILE").empty());
  }
}

void FailedLaunchesReportFalse(wintest::T& t) {
  ConsoleToken console;
  if (!CHECK(console.token != nullptr)) return;
  wintest::TempDir dir;
  const std::string helper = wintest::Quoted(wintest::HelperPath()) + " wait";
  const LaunchOptions failures[] = {
      {"C:\\vessik\\no\\such\\program.exe", std::nullopt, "Test", "", "", {}},
      {"", std::nullopt, "Test", "", "", {}},
      {helper, dir.File("no-such-folder"), "Test", "", "", {}},
      {helper, std::string(), "Test", "", "", {}},
  };
  for (const LaunchOptions& options : failures) {
    CHECK(console.session.Launch(*console.token, options).started == nullptr);
  }
}

// Waits up to `seconds` for `done` to hold.
template <typename Pred>
bool Eventually(Pred done, int seconds) {
  for (int i = 0; i < seconds * 10 && !done(); ++i) ::Sleep(100);
  return done();
}

// The pid a waiting helper wrote to its file.
DWORD HelperPid(const std::string& file) {
  const std::string text = wintest::ReadTextFile(file);
  const auto at = text.find("pid=");
  return at == std::string::npos ? 0 : static_cast<DWORD>(std::stoul(text.substr(at + 4)));
}

void Terminate(DWORD pid) {
  const platform::win32::KernelHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  if (process) ::TerminateProcess(process.Get(), 1);
}

// A batch file runs in cmd.exe, which starts the helper: the launch runs
// while either does, is found again by its entry's name, and has ended once
// the helper is gone (and the batch file with it).
void BatchFileAndItsProgramStayInTheJob(wintest::T& t) {
  ConsoleToken console;
  if (!CHECK(console.token != nullptr)) return;
  wintest::TempDir dir;
  const std::string running = dir.File("running.txt");
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "@" + string.
  std::string batch = "@";
  batch.append(wintest::Quoted(wintest::HelperPath())).append(" wait ").append(wintest::Quoted(running));
  wintest::WriteTextFile(dir.File("run.bat"), batch + "\r\n");
  LaunchOptions options{wintest::Quoted(dir.File("run.bat")), dir.Path(), "Batch Entry", "", "", {}};
  const auto started = console.session.Launch(*console.token, options).started;
  if (!CHECK(started != nullptr)) return;
  if (!CHECK(wintest::WaitForFile(running, 120))) return;
  CHECK(started->Running());
  const auto found = console.session.FindStarted("Batch Entry");
  if (CHECK(found != nullptr)) CHECK(found->Running());
  CHECK(console.session.FindStarted("Other Entry") == nullptr);
  Terminate(HelperPid(running));
  CHECK(Eventually([&] { return !started->Running(); }, 60));
  CHECK(console.session.FindStarted("Batch Entry") == nullptr || !found->Running());
}

// An unquoted path with blanks runs the file the launch names, not the
// first one the system's own search would find.
void ApplicationNameIsTheFileThatRuns(wintest::T& t) {
  ConsoleToken console;
  if (!CHECK(console.token != nullptr)) return;
  wintest::TempDir dir;
  ::CreateDirectoryA(dir.File("with blanks").c_str(), nullptr);
  const std::string program = dir.File("with blanks\\rec.exe");
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), program.c_str(), FALSE));
  const std::string record = dir.File("record.txt");
  LaunchOptions options{program + " record " + wintest::Quoted(record), dir.Path(), "Blanks", program, "", {}};
  CHECK(console.session.Launch(*console.token, options).started != nullptr);
  CHECK(wintest::WaitForFile(record, 60));
}

// Waits for the helper's pid file to name a pid; 0 when it never does.
DWORD WaitForHelperPid(const std::string& file) {
  DWORD pid = 0;
  Eventually([&] { return (pid = HelperPid(file)) != 0; }, 120);
  return pid;
}

// The launch's first process starts a helper and ends: with exit code 0 it
// handed over, and the launch lives while the helper does; with any other
// code (a crash) the launch has ended, though the helper runs on in its job.
void FirstProcessExitCodeDecides(wintest::T& t) {
  struct Variant {
    const char* code;
    bool aliveWhileTheHelperRuns;
  };
  for (const Variant v : {Variant{"0", true}, Variant{"0xC0000005", false}, Variant{"3", false}}) {
    std::printf("  first process ends with %s\n", v.code);
    ConsoleToken console;
    if (!CHECK(console.token != nullptr)) return;
    wintest::TempDir dir;
    const std::string running = dir.File("running.txt");
    LaunchOptions options{wintest::Quoted(wintest::HelperPath()) + " spawn " + v.code + " " +
                              wintest::Quoted(running),
                          dir.Path(), std::string("Exit ") + v.code, "", "", {}};
    const auto started = console.session.Launch(*console.token, options).started;
    if (!CHECK(started != nullptr)) continue;
    const DWORD first = started->FirstPid();
    CHECK(first != 0);
    const DWORD helper = WaitForHelperPid(running);
    if (!CHECK(helper != 0)) continue;
    const platform::win32::KernelHandle firstProcess(::OpenProcess(SYNCHRONIZE, FALSE, first));
    CHECK(Eventually([&] { return ::WaitForSingleObject(firstProcess.Get(), 0) == WAIT_OBJECT_0; }, 120));
    CHECK_EQ(started->Running(), v.aliveWhileTheHelperRuns);
    CHECK_EQ(started->Holds(helper), v.aliveWhileTheHelperRuns);
    CHECK(!started->Holds(::GetCurrentProcessId()));
    // A restarted service adopts a launch that handed over, with no first
    // process; one that crashed has ended, whatever it left.
    const auto found = console.session.FindStarted(options.entryName);
    CHECK_EQ(found != nullptr, v.aliveWhileTheHelperRuns);
    if (found != nullptr) CHECK(found->Running() && found->FirstPid() == 0);
    Terminate(helper);
    CHECK(Eventually([&] { return !started->Running(); }, 60));
  }
}

// What a crashed launch left in its job is not the next launch's:
// the next one, once its own first process has handed over and nothing of
// its own is left, has ended, and does not hold the leftover.
void LeftoversOfAnEndedLaunchAreNotTheNextOnes(wintest::T& t) {
  ConsoleToken console;
  if (!CHECK(console.token != nullptr)) return;
  wintest::TempDir dir;
  const std::string running = dir.File("running.txt");
  const std::string helper = wintest::Quoted(wintest::HelperPath());
  LaunchOptions crash{helper + " spawn 0xC0000005 " + wintest::Quoted(running), dir.Path(), "Again", "", "", {}};
  const auto crashed = console.session.Launch(*console.token, crash).started;
  if (!CHECK(crashed != nullptr)) return;
  const DWORD leftover = WaitForHelperPid(running);
  if (!CHECK(leftover != 0)) return;
  CHECK(Eventually([&] { return !crashed->Running(); }, 120));
  const std::string record = dir.File("record.txt");
  LaunchOptions handOver{helper + " record " + wintest::Quoted(record), dir.Path(), "Again", "", "", {}};
  const auto next = console.session.Launch(*console.token, handOver).started;
  if (!CHECK(next != nullptr)) return;
  CHECK(wintest::WaitForFile(record, 120));
  CHECK(Eventually([&] { return !next->Running(); }, 60));
  CHECK(!next->Holds(leftover));
  CHECK_EQ(crashed->End().leftBehind, 1u);
  Terminate(leftover);
}

// [A\B] and [A/B] are two jobs: each finds only its own launch.
void EntriesWithAlikeNamesHaveTheirOwnJobs(wintest::T& t) {
  ConsoleToken console;
  if (!CHECK(console.token != nullptr)) return;
  wintest::TempDir dir;
  const std::string helper = wintest::Quoted(wintest::HelperPath()) + " wait ";
  LaunchOptions backslash{helper + wintest::Quoted(dir.File("back.txt")), dir.Path(), "A\\B", "", "", {}};
  const auto started = console.session.Launch(*console.token, backslash).started;
  if (!CHECK(started != nullptr)) return;
  const DWORD pid = WaitForHelperPid(dir.File("back.txt"));
  CHECK(console.session.FindStarted("A\\B") != nullptr);
  CHECK(console.session.FindStarted("A/B") == nullptr);
  Terminate(pid);
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"token_of_the_console_user", TokenOfTheConsoleUser},
                            {"launch_in_working_directory", LaunchInWorkingDirectory},
                            {"failed_launches_report_false", FailedLaunchesReportFalse},
                            {"batch_file_and_its_program_stay_in_the_job",
                             BatchFileAndItsProgramStayInTheJob},
                            {"application_name_is_the_file_that_runs", ApplicationNameIsTheFileThatRuns},
                            {"first_process_exit_code_decides", FirstProcessExitCodeDecides},
                            {"leftovers_of_an_ended_launch_are_not_the_next_ones",
                             LeftoversOfAnEndedLaunchAreNotTheNextOnes},
                            {"entries_with_alike_names_have_their_own_jobs",
                             EntriesWithAlikeNamesHaveTheirOwnJobs}});
}
