/*
 * Puts the shared INI reader on top of an open descriptor. The descriptor becomes a byte source,
 * DecodeProfileText wraps or converts it, and IniFile reads the result; ReadConfiguration also
 * reports a text fault found on the way.
 */
#include "platform/posix/profile/ini_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/profile_text.h"
#include "texts/service_texts.h"

namespace platform::posix {

namespace {

// The descriptor read with pread, so readers at different offsets share it.
class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(ScopedFd fd) : fd_(std::move(fd)) {}

  std::int64_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) override {
    ssize_t got;
    // A signal that interrupts the read is no failure, so the read is repeated; other errors reach
    // the caller as a negative count.
    do {
      got = ::pread(fd_.Get(), buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
  }

 private:
  ScopedFd fd_;
};

std::unique_ptr<ByteSource> SourceOf(ScopedFd file) {
  // An invalid descriptor becomes a null source, the form in which an empty file travels through
  // decoding.
  if (!file) return nullptr;
  return std::make_unique<DescriptorSource>(std::move(file));
}

ProfileText Decoded(ScopedFd file) {
  return DecodeProfileText(SourceOf(std::move(file)), NarrowEncoding{&Utf16ToUtf8, "UTF-8", nullptr});
}

}  // namespace

// Keeps only the decoded text and drops any fault; ReadConfiguration decodes for itself to keep
// both.
IniFile::IniFile(ScopedFd file) : IniFile(Decoded(std::move(file)).source) {}

IniFile::IniFile(std::unique_ptr<ByteSource> text) : reader_(std::move(text)) {}

OpenedProfile ReadConfiguration(ScopedFd file, const std::string& path) {
  ProfileText text = Decoded(std::move(file));
  OpenedProfile opened{std::make_unique<IniFile>(std::move(text.source)), std::string()};
  if (text.unreadable.fault != TextFault::None) {
    opened.problem = texts::ConfigurationTextIgnored(path, text.unreadable);
    opened.unreadable = true;
  }
  return opened;
}

}  // namespace platform::posix
