// Starting a program as the console user: the token, the working directory
// (given or the service's own), the user's environment, and failures.
#include "platform/win32/console_session.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "check.h"
#include "support.h"

namespace {

using platform::LaunchOptions;
using platform::win32::WinConsoleSession;

// The console user's token for the length of a scope.
struct ConsoleToken {
  WinConsoleSession session;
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
    CHECK(console.session.Launch(*console.token, options) != nullptr);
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
      {"C:\\vessik\\no\\such\\program.exe", std::nullopt},
      {"", std::nullopt},
      {helper, dir.File("no-such-folder")},
      {helper, std::string()},
  };
  for (const LaunchOptions& options : failures) {
    CHECK(console.session.Launch(*console.token, options) == nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"token_of_the_console_user", TokenOfTheConsoleUser},
                            {"launch_in_working_directory", LaunchInWorkingDirectory},
                            {"failed_launches_report_false", FailedLaunchesReportFalse}});
}
