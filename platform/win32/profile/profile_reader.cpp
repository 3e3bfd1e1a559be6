/*
 * Turns an open file handle into an INI reader. The handle becomes a byte source read at explicit
 * offsets, DecodeProfileText makes text of it with the ANSI encoding, and an IniReader is built
 * over that text. ReadProfile takes the same path with an empty name and drops the problem.
 */
#include "platform/win32/profile/profile_reader.h"

#include <windows.h>

#include "platform/ini_reader.h"
#include "platform/win32/profile/ansi_text.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

// The handle read at given offsets: each read says where it starts, so the
// reader's passes over the file need no shared position.
class HandleSource final : public ByteSource {
 public:
  explicit HandleSource(KernelHandle file) : file_(std::move(file)) {}

  std::int64_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) override {
    OVERLAPPED at{};
    // The 64-bit offset is split into two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    const DWORD want = size > kMaxRead ? kMaxRead : static_cast<DWORD>(size);
    if (::ReadFile(file_.Get(), buffer, want, &got, &at) != FALSE) return got;
    // With an explicit offset, a read starting at or past the end fails with ERROR_HANDLE_EOF, so
    // that one error becomes 0 bytes and others -1.
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }

 private:
  static constexpr DWORD kMaxRead = 1u << 20;
  KernelHandle file_;
};

}  // namespace

std::unique_ptr<ProfileReader> ReadProfile(KernelHandle file) {
  return ReadConfiguration(std::move(file), std::string()).reader;
}

OpenedProfile ReadConfiguration(KernelHandle file, const std::string& path) {
  std::unique_ptr<ByteSource> source;
  if (file) source = std::make_unique<HandleSource>(std::move(file));
  ProfileText text = DecodeProfileText(std::move(source), AnsiEncoding());
  // Only the source is moved out; text.unreadable is still needed below.
  OpenedProfile opened{std::make_unique<IniReader>(std::move(text.source)), std::string()};
  if (text.unreadable.fault != TextFault::None) {
    opened.problem = texts::ConfigurationTextNotRead(path, text.unreadable);
    opened.unreadable = true;
  }
  return opened;
}

}  // namespace platform::win32
