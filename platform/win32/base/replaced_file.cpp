#include "platform/win32/base/replaced_file.h"

#include <windows.h>

#include <optional>

#include "platform/win32/base/handles.h"
#include "platform/win32/base/random_hex.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

KernelHandle CreateNewFile(const std::string& name) {
  return KernelHandle(::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// What creating a file answers when something holds its name: a file, or a
// folder someone made there.
bool NameTaken(DWORD error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

// A new file beside `path`, never one that was there: first "<path>.new" (a
// leftover of an interrupted write removed; DeleteFile removes a link, never
// its target), and where that name is taken by what cannot be removed, a
// name with a random part, so a taken name never blocks a write. `fresh` is
// the name created; `error` why none was.
KernelHandle CreateBeside(const std::string& path, std::string& fresh, DWORD& error) {
  fresh = path + ".new";
  ::DeleteFileA(fresh.c_str());
  KernelHandle file = CreateNewFile(fresh);
  error = file ? ERROR_SUCCESS : ::GetLastError();
  for (int tries = 0; !file && NameTaken(error) && tries < 16; ++tries) {
    const std::optional<std::string> random = RandomHex();
    if (!random) break;
    fresh = path + ".new." + *random;
    file = CreateNewFile(fresh);
    error = file ? ERROR_SUCCESS : ::GetLastError();
  }
  return file;
}

}  // namespace

std::string ReplaceFileContent(const std::string& path, const std::string& content) {
  std::string fresh;
  DWORD error = ERROR_SUCCESS;
  KernelHandle file = CreateBeside(path, fresh, error);
  if (!file) return texts::PublishedFileFailed(FileAction::Created, fresh, texts::ErrorNumber(error));
  DWORD written = 0;
  const BOOL wrote = ::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  if (wrote == FALSE || written != content.size() || ::FlushFileBuffers(file.Get()) == FALSE) {
    error = ::GetLastError();
    file.Reset();
    ::DeleteFileA(fresh.c_str());
    return texts::PublishedFileFailed(FileAction::Written, fresh, texts::ErrorNumber(error));
  }
  file.Reset();
  // Replaces whatever is at `path`, a link included, without following it.
  if (::MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
    error = ::GetLastError();
    ::DeleteFileA(fresh.c_str());
    return texts::PublishedFileFailed(FileAction::MovedOver, path, texts::ErrorNumber(error));
  }
  return std::string();
}

}  // namespace platform::win32
