/*
 * Opens a file or folder without following links and judges that open object by its owner and
 * access list. OpenChecked does the steps in order: open, rule out a reparse point, read the
 * security through the handle, apply CheckTrust. The path checks keep only its finding and let the
 * handle go. The security reader is passed in by the caller; ReadSecurity is the one that asks
 * Windows.
 */
#include "platform/win32/trust/path_trust.h"

#include <aclapi.h>

#include "platform/win32/base/parent_folder.h"
#include "platform/win32/trust/config_trust.h"
#include "platform/win32/trust/opened_trust.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

TrustFinding Unreadable(const std::string& path, TrustedObject kind, DWORD error) {
  // On a parent folder the other entries are the system's: look, do not reset.
  std::string fix = kind == TrustedObject::ParentFolder ? texts::IcaclsShowCommand(path)
                                                        : texts::IcaclsFix(path, kind, true, {});
  return TrustFinding{path, TrustProblem::Unreadable, {}, texts::SecurityReadError(error),
                      std::move(fix)};
}

KernelHandle OpenUnfollowed(const std::string& path, TrustedObject kind, DWORD& error) {
  const bool file = kind == TrustedObject::File;
  // Data access is asked for files only, so that the handle that was checked can also be the one
  // the content is read through.
  const DWORD access = READ_CONTROL | FILE_READ_ATTRIBUTES | (file ? FILE_READ_DATA : 0);
  // CreateFile opens a folder only with backup semantics; the reparse flag makes it open a link
  // itself instead of its target.
  const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (file ? 0 : FILE_FLAG_BACKUP_SEMANTICS);
  KernelHandle object(::CreateFileA(path.c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, flags, nullptr));
  error = object ? ERROR_SUCCESS : ::GetLastError();
  return object;
}

TrustFinding CheckOpened(HANDLE object, const std::string& path, TrustedObject kind,
                         SecurityReader readSecurity, bool& denied) {
  // Links are ruled out first: the owner and access list of a link say nothing about what it leads
  // to.
  if (IsReparsePoint(object, path)) {
    return TrustFinding{path, TrustProblem::ReparsePoint, {}, {}, texts::LinkReplacementFix(path, kind)};
  }
  DWORD error = ERROR_SUCCESS;
  const LocalMemory descriptor = readSecurity(object, error);
  denied = !descriptor && error == ERROR_ACCESS_DENIED;
  if (!descriptor) return Unreadable(path, kind, error);
  return CheckTrust(descriptor.Get(), path, kind);
}

}  // namespace

LocalMemory ReadSecurity(HANDLE object, DWORD& error) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  error = ::GetSecurityInfo(object, SE_FILE_OBJECT,
                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                           nullptr, nullptr, nullptr, &descriptor);
  LocalMemory owned(descriptor);
  if (error != ERROR_SUCCESS) return LocalMemory();
  return owned;
}

bool IsReparsePoint(HANDLE object, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION facts{};
  if (::GetFileInformationByHandle(object, &facts) == FALSE) return true;  // cannot tell
  if ((facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  // Wine opens what a symbolic link leads to even when told not to, and
  // shows the link only by name: so the name is asked as well.
  const DWORD byName = ::GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a failed lookup would
  // count as a link.
  return byName != INVALID_FILE_ATTRIBUTES && (byName & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsFolder(HANDLE object) {
  BY_HANDLE_FILE_INFORMATION facts{};
  return ::GetFileInformationByHandle(object, &facts) != FALSE &&
         (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Three outcomes: a handle with a trusted finding, no handle with a trusted finding (the path is
// missing), or no handle with an untrusted one. A caller must therefore test the object as well as
// the finding before using the handle.
CheckedObject OpenChecked(const std::string& path, TrustedObject kind,
                          SecurityReader readSecurity) {
  DWORD error = ERROR_SUCCESS;
  CheckedObject checked{OpenUnfollowed(path, kind, error), TrustFinding{path, {}, {}, {}, {}}};
  if (!checked.object) {
    if (!IsMissing(error)) checked.finding = Unreadable(path, kind, error);
    checked.denied = error == ERROR_ACCESS_DENIED;
    return checked;
  }
  checked.finding = CheckOpened(checked.object.Get(), path, kind, readSecurity, checked.denied);
  if (!checked.finding.Trusted()) checked.object.Reset();
  return checked;
}

TrustFinding CheckPathTrust(const std::string& path, TrustedObject kind) {
  return OpenChecked(path, kind).finding;
}

TrustFinding CheckFolderAndAbove(std::string folder) {
  TrustFinding finding = CheckPathTrust(folder, TrustedObject::Folder);
  // A drive root such as "C:\" has three characters, which ends the walk: "C:\a\b" is followed by
  // "C:\a" and "C:\". The first untrusted finding ends it too and is the one returned.
  while (finding.Trusted() && folder.size() > 3) {
    folder = ParentFolder(folder);
    if (folder.size() < 3) break;
    finding = CheckPathTrust(folder, TrustedObject::ParentFolder);
  }
  return finding;
}

}  // namespace platform::win32
