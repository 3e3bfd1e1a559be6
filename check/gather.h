// Gathering the report from what the service itself reaches: its profile
// opener, command-line rules, process table, console and program files,
// with the service's own functions for every rule. Nothing is changed and
// nothing is started.
#pragma once

#include <string>

#include "platform/console_session.h"
#include "platform/process_owners.h"
#include "platform/process_table.h"
#include "platform/profile.h"
#include "platform/program_files.h"
#include "report.h"
#include "supervision/command_line_rules.h"

namespace check {

struct CheckInputs {
  platform::ProfileOpener openProfile;
  std::string configurationPath;
  const supervision::CommandLineRules& rules;
  platform::ProcessTable& processes;
  platform::ConsoleSession& console;
  platform::ProgramFiles& files;
  platform::ProcessOwners& owners;
  // The service's current folder (the caller has made it this process's
  // own, so relative paths resolve from it); shown with the report.
  std::string serviceFolder;
  // The service's status file; empty: not looked at.
  std::string statusPath = std::string();
};

Report GatherReport(const CheckInputs& in);

}  // namespace check
