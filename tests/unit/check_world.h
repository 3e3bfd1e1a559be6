// The machine as the operator's check sees it, made of the service's fakes:
// a configuration text read by the real shared INI reader (or an opener's
// refusal), processes, program files, the console and process owners.
#pragma once

#include <memory>
#include <string>

#include "check/gather.h"
#include "fakes/fake_console.h"
#include "fakes/fake_process_owners.h"
#include "fakes/fake_process_table.h"
#include "fakes/fake_profile.h"
#include "fakes/fake_program_files.h"
#include "fakes/test_code_pages.h"
#include "supervision/command_line_rules.h"

namespace check_test {

struct CheckWorld {
  enum class Style { Windows, Posix };
  explicit CheckWorld(Style style = Style::Windows) {
    if (style == Style::Windows) {
      rules = std::make_unique<supervision::WindowsCommandLineRules>(codePage);
      path = "c:\\Vessik\\Vessik.ini";
    } else {
      rules = std::make_unique<supervision::PosixCommandLineRules>();
      path = "/etc/vessik/Vessik.ini";
    }
  }

  check::CheckInputs Inputs() {
    platform::ProfileOpener opener = [this](const std::string&) {
      // A refused or missing file reads as empty, as the real openers give it.
      const bool read = problem.empty() && !missing;
      return platform::OpenedProfile{fakes::IniText(read ? ini : std::string()), problem, missing};
    };
    return check::CheckInputs{opener, path, *rules, processes, console, files, owners, serviceFolder};
  }

  std::string ini;
  std::string problem;
  bool missing = false;
  std::string path;
  std::string serviceFolder;
  fakes::Cp1252CodePage codePage;
  std::unique_ptr<supervision::CommandLineRules> rules;
  fakes::FakeProcessTable processes;
  fakes::FakeConsole console;
  fakes::FakeProgramFiles files;
  fakes::FakeProcessOwners owners;
};

}  // namespace check_test
