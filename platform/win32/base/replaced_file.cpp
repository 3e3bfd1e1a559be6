#include "platform/win32/base/replaced_file.h"

#include <windows.h>

#include "platform/win32/base/handles.h"
#include "texts/service_texts.h"

namespace platform::win32 {

std::string ReplaceFileContent(const std::string& path, const std::string& content) {
  const std::string fresh = path + ".new";
  // A leftover of an interrupted write; DeleteFile removes a link, never its target.
  ::DeleteFileA(fresh.c_str());
  KernelHandle file(::CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return texts::PublishedFileFailed(FileAction::Created, fresh, texts::ErrorNumber(::GetLastError()));
  DWORD written = 0;
  const BOOL wrote = ::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  if (wrote == FALSE || written != content.size() || ::FlushFileBuffers(file.Get()) == FALSE) {
    const DWORD error = ::GetLastError();
    file.Reset();
    ::DeleteFileA(fresh.c_str());
    return texts::PublishedFileFailed(FileAction::Written, fresh, texts::ErrorNumber(error));
  }
  file.Reset();
  // Replaces whatever is at `path`, a link included, without following it.
  if (::MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
    const DWORD error = ::GetLastError();
    ::DeleteFileA(fresh.c_str());
    return texts::PublishedFileFailed(FileAction::MovedOver, path, texts::ErrorNumber(error));
  }
  return std::string();
}

}  // namespace platform::win32
