// The Linux bindings of every facility the service reaches.
#include "platform/os_bindings.h"

#include "logind_console.h"
#include "pc_speaker_sound.h"
#include "proc_process_table.h"
#include "syslog_event_log.h"
#include "systemd_host.h"
#include "trusted_profile.h"

namespace platform {
namespace {

std::string FileName(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Called by the program entry before any thread starts: the host blocks the
// control signals here so that every later thread inherits the mask.
OsBindings CreateOsBindings() {
  OsBindings os;
  auto host = std::make_unique<posix::SystemdHost>();
  os.executableFileName = FileName(host->ExecutablePath());
  os.host = std::move(host);
  os.processes = std::make_unique<posix::ProcProcessTable>();
  os.console = std::make_unique<posix::LogindConsole>();
  os.eventLog = std::make_unique<posix::SyslogEventLog>();
  os.sound = std::make_unique<posix::PcSpeakerSound>(posix::FindPcSpeaker());
  os.openProfile = &posix::OpenTrustedProfile;
  os.configurationPath = "/etc/vessik/Vessik.ini";
  return os;
}

}  // namespace platform
