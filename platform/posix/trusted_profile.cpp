/*
 * Joins the root-only trust check to the INI reader, handing over the checked descriptor itself.
 */
#include "trusted_profile.h"

#include "config_trust.h"
#include "ini_file.h"

namespace platform::posix {
namespace {

constexpr uid_t kRoot = 0;

}  // namespace

OpenedProfile OpenTrustedProfile(const std::string& path) {
  TrustedFile file = OpenTrustedFile(path, kRoot);
  if (file.fd) return ReadConfiguration(std::move(file.fd), path);
  // The result still needs a reader, since OpenedProfile promises a non-null one.
  return OpenedProfile{std::make_unique<IniFile>(std::move(file.fd)), std::move(file.problem),
                       file.missing};
}

}  // namespace platform::posix
