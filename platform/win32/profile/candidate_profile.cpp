#include "platform/win32/profile/candidate_profile.h"

#include <windows.h>

#include "platform/win32/base/system_text.h"
#include "platform/win32/profile/profile_reader.h"
#include "texts/service_texts.h"

namespace platform::win32 {
namespace {

OpenedProfile NotOpened(std::string problem) {
  OpenedProfile opened{ReadProfile(KernelHandle()), std::move(problem)};
  opened.notOpened = true;
  return opened;
}

}  // namespace

// Shared for writing and deleting too, so that an editor or the tool that
// wrote the candidate may keep it open.
OpenedProfile ReadCandidateProfile(const std::string& path) {
  KernelHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return OpenedProfile{ReadProfile(KernelHandle()), std::string(), true};
    }
    return NotOpened(texts::CandidateNotOpened(path, SystemText(error)));
  }
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) return NotOpened(texts::CandidateNotAFile(path));
  return ReadConfiguration(std::move(file), path);
}

}  // namespace platform::win32
