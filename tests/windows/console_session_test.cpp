// Starting a program as the console user: the token, the working directory
// (given or the service's own), the user's environment, and failures.
#include "platform/win32/console_session.h"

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
      {"C:\\vessik\\no\\such\\program.exe", std::nullopt, "Test", "", ""},
      {"", std::nullopt, "Test", "", ""},
      {helper, dir.File("no-such-folder"), "Test", "", ""},
      {helper, std::string(), "Test", "", ""},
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
  LaunchOptions options{wintest::Quoted(dir.File("run.bat")), dir.Path(), "Batch Entry", "", ""};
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
  LaunchOptions options{program + " record " + wintest::Quoted(record), dir.Path(), "Blanks", program, ""};
  CHECK(console.session.Launch(*console.token, options).started != nullptr);
  CHECK(wintest::WaitForFile(record, 60));
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"token_of_the_console_user", TokenOfTheConsoleUser},
                            {"launch_in_working_directory", LaunchInWorkingDirectory},
                            {"failed_launches_report_false", FailedLaunchesReportFalse},
                            {"batch_file_and_its_program_stay_in_the_job",
                             BatchFileAndItsProgramStayInTheJob},
                            {"application_name_is_the_file_that_runs", ApplicationNameIsTheFileThatRuns}});
}
