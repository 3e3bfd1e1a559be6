// The Linux bindings of every facility the service reaches.
#include "platform/os_bindings.h"

#include <unistd.h>

#include "platform/posix/base/descriptor_closer.h"
#include "platform/posix/base/pc_speaker_sound.h"
#include "platform/posix/console/launch_environment.h"
#include "platform/posix/console/agent_messages.h"
#include "platform/posix/console/logind_console.h"
#include "platform/posix/console/x11_window_probe.h"
#include "platform/posix/processes/proc_process_owners.h"
#include "platform/posix/processes/proc_process_table.h"
#include "platform/posix/processes/proc_program_files.h"
#include "platform/posix/profile/candidate_profile.h"
#include "platform/posix/service_host/run_folder_published_files.h"
#include "platform/posix/service_host/syslog_event_log.h"
#include "platform/posix/service_host/systemd_host.h"
#include "platform/posix/trust/login_accounts.h"
#include "platform/posix/trust/trusted_profile.h"
#include "platform/service_names.h"
#include "platform/text.h"

namespace platform {
namespace {

// vessik-agent's file, beside `executable` (the running program's own
// path); empty when that path is not known.
std::string AgentBeside(const std::string& executable) {
  const std::string::size_type slash = executable.rfind('/');
  if (slash == std::string::npos) return {};
  return executable.substr(0, slash + 1) + posix::kAgentFileName;
}

// What the service and a looking tool share; only the service takes over
// what it finds of its launches.
void AddSharedBindings(OsBindings& os, posix::Finding finding, std::shared_ptr<posix::DescriptorCloser> closer) {
  os.processes = std::make_unique<posix::ProcProcessTable>();
  os.eventLog = std::make_unique<posix::SyslogEventLog>();
  os.console = std::make_unique<posix::LogindConsole>(*os.eventLog, os.executableFileName, posix::ConsolePlaces{},
                                                      finding, std::move(closer));
  os.programFiles = std::make_unique<posix::ProcProgramFiles>(posix::kLaunchPath);
  os.commandLineStyle = CommandLineStyle::Posix;
  os.publishedFiles = std::make_unique<posix::PosixPublishedFiles>(posix::FirstLoginUid());
  os.openProfile = &posix::OpenTrustedProfile;
  os.configurationPath = std::string("/etc/vessik/") + kConfigurationFileName;
}

}  // namespace

// Called by the program entry before any thread starts: the host blocks the
// control signals here so that every later thread inherits the mask.
OsBindings CreateOsBindings() {
  OsBindings os;
  auto host = std::make_unique<posix::SystemdHost>();
  os.executableFileName = FileNameAfter(host->ExecutablePath(), "/");
  os.host = std::move(host);
  // One closer for what users pass to the service, so that its bound counts
  // each user's descriptors on every channel.
  const auto closer = std::make_shared<posix::DescriptorCloser>();
  AddSharedBindings(os, posix::Finding::TakesOver, closer);
  os.sound = std::make_unique<posix::PcSpeakerSound>(posix::FindPcSpeaker());
  os.windowProbe = std::make_unique<posix::X11WindowProbe>(AgentBeside(os.host->ExecutablePath()),
                                                           posix::ConsolePlaces().runtimeBase,
                                                           posix::LogindProbeSources(), closer);
  return os;
}

OsBindings CreateLookingOsBindings() {
  OsBindings os;
  const std::string executable = posix::OwnExecutablePath();
  os.executableFileName = FileNameAfter(executable, "/");
  AddSharedBindings(os, posix::Finding::LooksOnly, std::make_shared<posix::DescriptorCloser>());
  // A tool that looks only describes how windows would be judged: with
  // nobody ever at the console for its checks, it never starts an agent.
  posix::X11ProbeSources describing = posix::LogindProbeSources();
  describing.consoleUser = [] { return std::unique_ptr<posix::ConsoleUser>(); };
  os.windowProbe = std::make_unique<posix::X11WindowProbe>(AgentBeside(executable),
                                                           posix::ConsolePlaces().runtimeBase, std::move(describing));
  os.processOwners = std::make_unique<posix::ProcProcessOwners>();
  os.readCandidate = &posix::ReadCandidateProfile;
  // Without root, /proc hides other users' programs (hidepid) or at least
  // which file each runs: what runs is then the service's to say.
  os.seesEveryProcess = [] { return ::geteuid() == 0; };
  return os;
}

}  // namespace platform
