// The Linux INI reader over arbitrary file contents, and the watch list
// loaded through it: no crash, no undefined behaviour, and the reader's
// limits and the loader's rules hold for every file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/posix/profile/ini_file.h"
#include "supervision/watch_list.h"

namespace {

using platform::posix::IniFile;
using platform::posix::ScopedFd;

// Large enough to cross the reader's 64 KiB buffer and line limits a few times.
constexpr std::size_t kMaxFile = 256 * 1024;

// Puts the text in an anonymous in-memory file, so runs leave nothing on disk. The descriptor is
// handed over with its offset at the end of the text, not the start.
ScopedFd FileHolding(const std::string& text) {
  ScopedFd fd(::memfd_create("fuzz-ini", MFD_CLOEXEC));
  fuzz::Require(fd.IsValid(), "memfd_create works");
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd.Get(), text.data() + done, text.size() - done);
    // A write may take only part of the text, hence the loop; zero must abort too, or the loop
    // would never end.
    fuzz::Require(wrote > 0, "the whole input is written");
    done += static_cast<std::size_t>(wrote);
  }
  return fd;
}

void CheckNames(const std::vector<std::string>& names) {
  std::size_t listBytes = 1;  // the zero byte that closes the list
  for (const std::string& name : names) {
    fuzz::Require(!name.empty(), "a listed name is not empty");
    fuzz::Require(name.find('\0') == std::string::npos, "a name holds no zero byte");
    // Each name costs its length plus a closing zero byte: "ab" and "c" give 1 + 3 + 2 = 6.
    listBytes += name.size() + 1;
  }
  fuzz::Require(listBytes <= platform::kSectionListBytes, "the section list fits its buffer");
}

void CheckValue(const std::string& value, const std::string& fallback) {
  fuzz::Require(value.size() <= platform::kMaxValueChars, "a value keeps at most 2047 characters");
  if (value != fallback) {
    fuzz::Require(value.find('\0') == std::string::npos, "a value holds no zero byte");
  }
}

// Folds ASCII letters by hand, so the locale has no say: "Options" matches, "Option" fails on
// length.
bool IsOptions(const std::string& name) {
  if (name.size() != 7) return false;
  for (std::size_t i = 0; i < 7; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != "OPTIONS"[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IniFile ini(FileHolding(fuzz::ExpandRuns(data, size, kMaxFile)));
  const std::vector<std::string> names = ini.ReadSections();
  CheckNames(names);

  const std::string fallback = "<none>";
  std::vector<std::string> programs;
  for (const std::string& name : names) {
    CheckValue(ini.ReadString(name, "MForm", fallback), fallback);
    // The expected watch list, in file order. A section without "exe" still adds an empty entry,
    // and a name listed twice adds two.
    if (!IsOptions(name)) programs.push_back(ini.ReadString(name, "exe", ""));
  }
  CheckValue(ini.ReadString("OPTIONS", "StartDelay", fallback), fallback);
  // The input may itself hold a section of this name, so only the bounds are checked, not that the
  // fallback comes back.
  CheckValue(ini.ReadString("not listed", "exe", fallback), fallback);

  std::unique_ptr<supervision::tRList> list;
  std::uint16_t delayTicks = 0;
  const supervision::PosixCommandLineRules rules;
  supervision::LoadWatchList(ini, rules, list, delayTicks);
  // The loader must agree with the list built above through the same reader, entry by entry.
  fuzz::Require(list->Count() == programs.size(), "one entry per program section");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    fuzz::Require(list->Items(i).CommandLine == programs[i], "entries keep the file's order");
    fuzz::Require(list->Items(i).MissCount == 0, "entries start with no misses");
  }
  return 0;
}
