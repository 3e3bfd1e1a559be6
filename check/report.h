// What the operator's check finds: the configuration as the service reads
// it, each entry as the service would treat it now, who is at the console,
// and what will misbehave. Made by GatherReport (gather.h), shown by
// RenderText and RenderJson.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_session.h"
#include "platform/process_owners.h"
#include "platform/window_probe.h"
#include "service_view.h"

namespace check {

// The exit status of the check, as monitoring plugins use it: OK, WARNING,
// CRITICAL, UNKNOWN.
enum ExitStatus : int { kNothingToReport = 0, kWarnings = 1, kUntrustedOrUnreadable = 2, kCheckNotMade = 3 };

// A service whose last check is older than this is silent: it writes its
// heartbeat at least once a minute, so three minutes leave room for a slow
// tick and a late write.
constexpr std::int64_t kSilentAfterSeconds = 180;

// A process that runs an entry's program file.
struct SeenProcess {
  std::uint32_t pid = 0;
  std::string name;  // as the service's process list names it
  platform::ProcessOwner owner;
  // The entry whose launch holds the process; empty when none does. A
  // process another entry's launch holds never counts for this entry.
  std::string heldBy;

  bool Counts() const { return heldBy.empty(); }
};

struct EntryReport {
  std::string name;     // the entry's name: its section, made unique
  bool hasExe = false;  // the section has an "exe" key (it may be empty)
  std::string commandLine;  // "exe" as the service reads it
  std::string written;      // "exe" as the file has it
  std::string token;        // the program token
  // No directory in the token: any process of this file name counts.
  bool byFileName = false;
  std::string matchName;
  // The program file as the service resolves it; empty when the entry is
  // known by file name alone.
  std::string programFile;
  bool fileExists = false;
  // An unquoted path with blanks: the service tries each path that ends
  // before a blank, longest first; `shortestPrefix` is the last it tries.
  bool unquotedBlanks = false;
  std::string shortestPrefix;
  // Where a launch starts; nullopt: the service's current folder.
  std::optional<std::string> workingDirectory;
  // The file a launch names because the command line leaves it to guess.
  std::string applicationName;
  // What the service started for the entry (this run or an earlier one)
  // still runs.
  bool startedRuns = false;
  // Whether it runs is the service's word, from its status file: this user
  // cannot see other users' processes. `serviceSaysRunning` is that word.
  bool fromStatusFile = false;
  bool serviceSaysRunning = false;
  // The processes that run the program, those other entries' launches hold
  // among them.
  std::vector<SeenProcess> processes;
  // "HangSeconds" as written (nullopt: no such key), and the seconds it sets
  // (0: hang detection off).
  std::optional<std::string> hangSecondsText;
  std::uint32_t hangSeconds = 0;

  bool Running() const;
};

struct Warning {
  std::string entry;  // the entry it is about; empty for the whole file
  std::string text;
};

struct Report {
  // NotOpened: the file is there but this user may not read it (the
  // service may); the check cannot say what the service makes of it.
  enum class File { Read, Missing, Untrusted, Unreadable, NotOpened };
  std::string configurationPath;
  // A candidate file judged before it is installed (--config): read with
  // the service's reader and rules, its folder and owner not judged, and
  // nothing of this machine's processes, console or service looked at.
  bool candidate = false;
  // This user cannot see other users' processes: each entry's state is the
  // service's, from its status file.
  bool limitedView = false;
  // When the check ran, in seconds since 1970.
  std::int64_t now = 0;
  File file = File::Read;
  std::string problem;  // the service's own text for an untrusted or unreadable file
  // StartDelay as written (nullopt: no such key), as the service reads it
  // in seconds, and the ticks it waits.
  std::optional<std::string> startDelayText;
  std::int32_t startDelay = 0;
  std::uint16_t delayTicks = 0;
  std::uint32_t tickSeconds = 0;
  // The service's current folder, from which relative programs and bare
  // names were resolved as the service resolves them.
  std::string serviceFolder;
  std::vector<EntryReport> entries;
  // The process table could not be read: whether a program runs is not known.
  bool processesUnreadable = false;
  platform::ConsoleDescription console;
  // How a program that stops responding would be found on this machine;
  // nullopt for a candidate, whose machine is not looked at.
  std::optional<platform::WindowTesting> windowTesting;
  std::vector<Warning> warnings;
  // The service's own view, when its status file is there.
  std::optional<ServiceView> service;

  // The installed configuration: 3 for a file this user may not read; 2
  // for a missing, untrusted or unreadable file, or a service that is not
  // running or silent; else 3 when the process table or the console could
  // not be read, or when a limited view has no status file to go by; else 1
  // when there are warnings; else 0.
  // A candidate: 3 when it is missing or cannot be opened; 2 when the
  // service could not read it (its text); else 1 with warnings; else 0.
  ExitStatus Status() const;
  // The service's status file says it is not running, or its last check is
  // older than kSilentAfterSeconds.
  bool ServiceStopped() const;
  bool ServiceSilent() const;
  // Seconds since the service's last check; nullopt when the status file
  // has no heartbeat.
  std::optional<std::int64_t> SecondsSinceLastCheck() const;
};

}  // namespace check
