// Gathering the report from what the service itself reaches: its profile
// opener, command-line rules, process table, console and program files,
// with the service's own functions for every rule. Nothing is changed and
// nothing is started.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console_session.h"
#include "platform/process_owners.h"
#include "platform/process_table.h"
#include "platform/profile.h"
#include "platform/program_files.h"
#include "platform/window_probe.h"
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
  // Whether this user sees every user's processes; when not, each entry's
  // state is taken from the status file.
  bool seesEveryProcess = true;
  // When the check runs, in seconds since 1970.
  std::int64_t now = 0;
  // The service's reader for a candidate file (--config); null where there
  // is none.
  platform::ProfileOpener readCandidate = nullptr;
  // Says how windows are judged here (only Describe is asked); null: no
  // window can be judged.
  platform::WindowProbe* windowProbe = nullptr;
  // The program's version, for --version.
  std::string version = std::string();
};

// The installed configuration at in.configurationPath, opened as the service
// opens it, and the machine as the service would see it now.
Report GatherReport(const CheckInputs& in);

// The candidate at `path` read with in.readCandidate and judged with the
// service's rules; no process, console or status file is looked at: this
// machine's state says nothing about a file not yet installed.
Report GatherCandidateReport(const CheckInputs& in, const std::string& path);

}  // namespace check
