/*
 * Hands out the configuration's reader only when the checks of its folder and of the file both
 * find nothing; otherwise the caller gets an EmptyProfile and the message for the first finding.
 * Check makes such a finding from a path's owner and access list through CheckTrust.
 */
#include "platform/win32/trusted_profile.h"

#include <windows.h>

#include <aclapi.h>

#include "platform/win32/config_trust.h"
#include "platform/win32/handles.h"
#include "platform/win32/profile_reader.h"

namespace platform::win32 {

namespace {

// Stands in for a refused configuration: it has no sections and gives back the caller's own
// default, so the caller needs no null check.
class EmptyProfile final : public ProfileReader {
 public:
  std::vector<std::string> ReadSections() override { return {}; }
  std::string ReadString(const std::string&, const std::string&,
                         const std::string& defaultValue) override {
    return defaultValue;
  }
};

// Either slash counts and the last one wins: "c:\a/x.ini" gives "c:\a". A bare file name gives
// ".", the current folder.
std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return ".";
  // "c:\x.ini" lives in "c:\", not in "c:".
  return path.substr(0, cut == 2 && path[1] == ':' ? cut + 1 : cut);
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The finding for one object; a missing object is trusted (it reads as empty
// anyway), one whose security cannot be read is not.
TrustFinding Check(const std::string& path, TrustedObject kind) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetNamedSecurityInfoA(
      path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
      nullptr, nullptr, nullptr, nullptr, &descriptor);
  const LocalMemory owned(descriptor);
  if (error == ERROR_SUCCESS) return CheckTrust(descriptor, path, kind);
  if (IsMissing(error)) return TrustFinding{path, {}, {}, {}};
  return TrustFinding{path, "anyone, for all that can be told",
                      "its security could not be read: error " + std::to_string(error),
                      SafeAclCommand(path, kind)};
}

}  // namespace

OpenedProfile OpenTrustedProfile(const std::string& path) {
  // The folder comes first because whoever can change it could swap the file, whatever the file's
  // own entries say.
  TrustFinding finding = Check(FolderOf(path), TrustedObject::Folder);
  if (finding.Trusted()) finding = Check(path, TrustedObject::File);
  if (finding.Trusted()) return OpenedProfile{OpenProfile(path), std::string()};
  return OpenedProfile{std::make_unique<EmptyProfile>(), UntrustedMessage(path, finding)};
}

}  // namespace platform::win32
