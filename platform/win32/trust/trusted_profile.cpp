#include "platform/win32/trust/trusted_profile.h"

#include "platform/win32/base/parent_folder.h"
#include "platform/win32/profile/profile_reader.h"
#include "platform/win32/trust/trust_finding.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

OpenedProfile Empty(std::string problem, bool missing = false) {
  return OpenedProfile{ReadProfile(KernelHandle()), std::move(problem), missing};
}

// Refused because this process may not look: not opened, rather than untrusted.
OpenedProfile Refused(const std::string& path, const CheckedObject& checked) {
  OpenedProfile opened = Empty(texts::UntrustedConfiguration(path, checked.finding));
  opened.notOpened = checked.denied;
  return opened;
}

}  // namespace

OpenedProfile OpenTrustedProfile(const std::string& path) {
  return OpenTrustedProfileWith(path, &ReadSecurity);
}

OpenedProfile OpenTrustedProfileWith(const std::string& path, SecurityReader readSecurity) {
  const std::string folderPath = ParentFolder(path);
  // Whoever may delete or rename the folder could put one of their own in
  // its place; only after this check is the folder's name known to stay.
  const CheckedObject parent =
      OpenChecked(ParentFolder(folderPath), TrustedObject::ParentFolder, readSecurity);
  if (!parent.finding.Trusted()) return Refused(path, parent);
  const CheckedObject folder = OpenChecked(folderPath, TrustedObject::Folder, readSecurity);
  if (!folder.finding.Trusted()) return Refused(path, folder);
  if (!folder.object) return Empty(std::string(), true);  // no folder: no file
  CheckedObject file = OpenChecked(path, TrustedObject::File, readSecurity);
  if (!file.finding.Trusted()) {
    // Its content is someone else's, and so may be a handle they keep open.
    if (file.finding.problem != TrustProblem::ReparsePoint) {
      file.finding.fix = texts::FileReplacementFix(path);
      file.finding.replace = true;
    }
    return Refused(path, file);
  }
  if (!file.object) return Empty(std::string(), true);
  return ReadConfiguration(std::move(file.object), path);
}

}  // namespace platform::win32
