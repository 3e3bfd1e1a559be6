#include "trusted_profile.h"

#include "config_trust.h"
#include "ini_file.h"
#include "syslog_event_log.h"

namespace platform::posix {
namespace {

// The opener has no module at hand, so it names the service's event source
// itself; it is the registered service name.
constexpr const char* kServiceEventSource = "SVessik";
constexpr uid_t kRoot = 0;

}  // namespace

std::unique_ptr<ProfileReader> OpenTrustedProfile(const std::string& path) {
  TrustedFile file = OpenTrustedFile(path, kRoot);
  if (!file.problem.empty()) WriteSyslogError(kServiceEventSource, file.problem);
  return std::make_unique<IniFile>(std::move(file.fd));
}

}  // namespace platform::posix
