/*
 * Sets up one run of the check from a set of OS bindings and hands it to RunCheck, whose result
 * becomes the exit status. The order matters: a --config path is made absolute while the
 * operator's folder is still current, and the process enters the service's folder before the rules
 * and inputs are built. When that folder cannot be entered, nothing is checked.
 */
#include "check/program.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "check/check_texts.h"
#include "check/run_check.h"
#include "platform/service_folder.h"
#include "platform/terminal.h"
#include "supervision/rules_of.h"

namespace check {
namespace {

// A candidate named relative to the operator's folder, made whole before
// the check moves to the service's folder.
std::vector<std::string> ArgumentsFromOperatorsFolder(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool separate = args[i] == "--config" && i + 1 < args.size();
    const bool joined = args[i].rfind("--config=", 0) == 0;
    if (!separate && !joined) continue;
    std::string& path = separate ? args[i + 1] : args[i];
    const std::size_t from = separate ? 0 : std::string("--config=").size();
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path.substr(from), error);
    // An empty path stays empty, and one that cannot be resolved stays as typed. From /home/op,
    // "--config=new.ini" has from = 9 and becomes "--config=/home/op/new.ini".
    if (!error && path.size() > from) path = path.substr(0, from) + whole.string();
  }
  return args;
}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Relative programs and bare names resolve from the current folder: the
// service's, not the operator's, so the check works from the service's.
int RunCheckProgram(platform::OsBindings& os, int argc, char** argv) {
  const std::vector<std::string> args = ArgumentsFromOperatorsFolder(argc, argv);
  const std::string serviceFolder = platform::ServiceCurrentFolder();
  if (!platform::EnterFolder(serviceFolder)) {
    std::cout << FolderNotEnteredSummary(serviceFolder) << '\n';
    return kCheckNotMade;
  }
  const auto rules = supervision::RulesOf(os);
  // Values go in by position, so their order must follow CheckInputs. The five dereferenced
  // pointers must be set; publishedFiles may be null, which leaves the status path empty.
  CheckInputs inputs{os.openProfile,
                     os.configurationPath,
                     *rules,
                     *os.processes,
                     *os.console,
                     *os.programFiles,
                     *os.processOwners,
                     serviceFolder,
                     os.publishedFiles ? os.publishedFiles->StatusPath() : std::string()};
  // Bindings without this function count as seeing every process; testing it first keeps an unset
  // one from being called.
  inputs.seesEveryProcess = !os.seesEveryProcess || os.seesEveryProcess();
  inputs.now = Now();
  inputs.readCandidate = os.readCandidate;
  inputs.windowProbe = os.windowProbe.get();
  inputs.version = VESSIK_VERSION;
  const bool colour = ColourWanted(platform::StandardOutputTakesColour(), std::getenv("NO_COLOR"));
  return RunCheck(args, inputs, colour, os.executableFileName, std::cout, std::cerr);
}

}  // namespace check
