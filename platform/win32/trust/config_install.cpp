#include "platform/win32/trust/config_install.h"

#include <windows.h>

#include <vector>

#include "platform/win32/base/handles.h"
#include "platform/win32/trust/config_folder.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {


std::string Failed(ConfigurationCopyStep step, const std::string& path, DWORD error,
                   const std::string& source = std::string()) {
  return texts::ConfigurationNotPutInPlace(step, path, source, error);
}

// The new file, created with its own descriptor rather than one inherited
// from wherever it stands. A leftover of an earlier, interrupted install is
// removed first: only a file this run created is ever renamed into place.
KernelHandle CreateNewFile(const std::string& path, DWORD& error) {
  const LocalMemory descriptor = DescriptorFromSddl(kConfigurationFileSddl);
  if (!descriptor) {
    error = ::GetLastError();
    return KernelHandle();
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.Get(), FALSE};
  ::DeleteFileA(path.c_str());
  KernelHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  error = file ? ERROR_SUCCESS : ::GetLastError();
  return file;
}

// Copies all of `from` to `to`; the error of the first failed call, or
// ERROR_SUCCESS.
DWORD CopyContent(HANDLE from, HANDLE to) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD read = 0;
    if (::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) == FALSE) {
      return ::GetLastError();
    }
    if (read == 0) break;
    DWORD written = 0;
    if (::WriteFile(to, buffer.data(), read, &written, nullptr) == FALSE) return ::GetLastError();
    if (written != read) return ERROR_WRITE_FAULT;
  }
  return ::FlushFileBuffers(to) == FALSE ? ::GetLastError() : ERROR_SUCCESS;
}

}  // namespace

std::string ReplaceConfigurationFile(const std::string& source, const std::string& target) {
  // A copy an earlier install kept is dropped first, so a rollback of this
  // one, whatever step failed, never puts that older configuration back.
  ForgetPreviousConfiguration(target);
  const KernelHandle from(::CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!from) return Failed(ConfigurationCopyStep::Reading, source, ::GetLastError());
  const std::string fresh = target + ".new";
  DWORD error = ERROR_SUCCESS;
  {
    const KernelHandle to = CreateNewFile(fresh, error);
    if (!to) return Failed(ConfigurationCopyStep::Creating, fresh, error);
    error = CopyContent(from.Get(), to.Get());
  }
  if (error != ERROR_SUCCESS) {
    ::DeleteFileA(fresh.c_str());
    return Failed(ConfigurationCopyStep::Copying, fresh, error, source);
  }
  // The replaced file is moved aside whole (never copied, so its owner and
  // rights go with it and nothing of it is trusted anew) and moved back if
  // the new one cannot take its place.
  const std::string previous = target + kPreviousSuffix;
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  const bool kept = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    ::MoveFileExA(target.c_str(), previous.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
  if (::MoveFileExA(fresh.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
    error = ::GetLastError();
    ::DeleteFileA(fresh.c_str());
    if (kept) RestorePreviousConfiguration(target);
    return Failed(ConfigurationCopyStep::Replacing, target, error);
  }
  return std::string();
}

DWORD RestorePreviousConfiguration(const std::string& target) {
  const std::string previous = target + kPreviousSuffix;
  if (::GetFileAttributesA(previous.c_str()) == INVALID_FILE_ATTRIBUTES) return ERROR_SUCCESS;
  if (::MoveFileExA(previous.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
    return ::GetLastError();
  }
  return ERROR_SUCCESS;
}

void ForgetPreviousConfiguration(const std::string& target) {
  ::DeleteFileA((target + kPreviousSuffix).c_str());
}

}  // namespace platform::win32
