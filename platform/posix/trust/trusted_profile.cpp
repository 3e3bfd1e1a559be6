/*
 * Passes on the descriptor that met the root-only trust check, so what is read is the file that
 * was checked.
 */
#include "platform/posix/trust/trusted_profile.h"

#include "platform/posix/profile/ini_file.h"
#include "platform/posix/trust/config_trust.h"

namespace platform::posix {
namespace {

constexpr uid_t kRoot = 0;

}  // namespace

OpenedProfile OpenTrustedProfile(const std::string& path) {
  TrustedFile file = OpenTrustedFile(path, kRoot);
  if (file.fd) return ReadConfiguration(std::move(file.fd), path);
  // Without a descriptor the reader has no file behind it.
  OpenedProfile opened{std::make_unique<IniFile>(std::move(file.fd)), std::move(file.problem), file.missing};
  opened.notOpened = file.denied;
  return opened;
}

}  // namespace platform::posix
