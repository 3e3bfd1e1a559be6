// Everything the service reaches of the operating system, bundled so the
// program entry can hand it to the service module and tests can replace any
// piece with a fake.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ansi_code_page.h"
#include "console_session.h"
#include "event_log.h"
#include "process_owners.h"
#include "process_table.h"
#include "profile.h"
#include "program_files.h"
#include "published_files.h"
#include "service_host.h"
#include "sound.h"
#include "window_probe.h"

namespace platform {

// How this OS writes command lines and paths.
enum class CommandLineStyle { Windows, Posix };

struct OsBindings {
  std::unique_ptr<ServiceHost> host;
  std::unique_ptr<ProcessTable> processes;
  std::unique_ptr<ConsoleSession> console;
  std::unique_ptr<ProgramFiles> programFiles;
  std::unique_ptr<EventLog> eventLog;
  std::unique_ptr<Sound> sound;
  // Where the service publishes its status and metrics (a looking tool
  // reads the status there).
  std::unique_ptr<PublishedFiles> publishedFiles;
  // Judges whether the console user's windows answer; null where no window
  // can be judged.
  std::unique_ptr<WindowProbe> windowProbe;
  // Set only for a tool that looks (CreateLookingOsBindings).
  std::unique_ptr<ProcessOwners> processOwners;
  CommandLineStyle commandLineStyle = CommandLineStyle::Posix;
  // The code page the Windows style reads text in; null with the POSIX style.
  std::unique_ptr<AnsiCodePage> ansiCodePage;
  ProfileOpener openProfile = nullptr;
  // Reads a candidate configuration at any path with the service's reader,
  // without judging who can change it or its folder (a tool validates a
  // file before it installs it). Set only for a tool that looks.
  ProfileOpener readCandidate = nullptr;
  // Whether this process can see every user's processes (root; on Windows
  // a member of Administrators with its rights in force, or SYSTEM). Set
  // only for a tool that looks.
  std::function<bool()> seesEveryProcess;
  // Makes the configuration's folder safe when the service is installed;
  // returns the operator's text when that failed, else empty. Unset where
  // there is nothing to do.
  std::function<std::string()> secureConfigurationFolder;
  // The fixed path of the configuration file.
  std::string configurationPath;
  // The executable's file name with its extension: the event source of
  // entries that are not the service module's own.
  std::string executableFileName;
};

// The real bindings of this build's operating system.
OsBindings CreateOsBindings();

// The same bindings for an operator's tool that only looks: no service host
// (so no signals are taken over and nothing registers with a service
// manager) and no sound, but the owners of processes. The configuration,
// processes, console and program files are the service's own.
OsBindings CreateLookingOsBindings();

}  // namespace platform
