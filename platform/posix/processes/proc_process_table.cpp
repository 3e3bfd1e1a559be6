/*
 * Walks the processes in /proc and finds the executable path of each. TakeSnapshot opens a fresh
 * directory stream; the caller then alternates Next, which sets the record's pid, with
 * ReadImagePath, which uses that pid. When the exe link is refused, a substitute name goes into
 * the record instead of the result. Snapshots borrow the table's /proc descriptor, so the table
 * must live longer than they do.
 */
#include "platform/posix/processes/proc_process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/posix/processes/proc_names.h"

namespace platform::posix {
namespace {

// /proc's entry names that are all digits are processes.
bool ParsePid(const char* name, std::uint32_t& pid) {
  // Wider than the pid, so that the step past UINT32_MAX is seen by the check below and does not
  // wrap.
  std::uint64_t value = 0;
  if (*name == '\0') return false;
  for (const char* c = name; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    if (value > UINT32_MAX) return false;
  }
  pid = static_cast<std::uint32_t>(value);
  return true;
}

using RelativePath = std::array<char, 32>;

// "<pid>/<leaf>", made by hand: it is formed once per process and tick.
RelativePath InProcess(std::uint32_t pid, const char* leaf) {
  // Filled with zeros, and the leaf loop stops one short of the end, so the path is terminated
  // even when a leaf is cut.
  RelativePath path{};
  // Ten digits hold the largest pid value, 4294967295.
  char digits[10];
  std::size_t count = 0;
  // Digits come out lowest first, 120 as '0', '2', '1', and are copied back in reverse; do-while
  // gives pid 0 its one digit.
  do {
    digits[count++] = static_cast<char>('0' + pid % 10);
    pid /= 10;
  } while (pid != 0);
  std::size_t at = 0;
  while (count > 0) path[at++] = digits[--count];
  path[at++] = '/';
  while (*leaf && at + 1 < path.size()) path[at++] = *leaf++;
  return path;
}

class ProcSnapshot final : public ProcessSnapshot {
 public:
  ProcSnapshot(int proc, ScopedDir dir) : proc_(proc), dir_(std::move(dir)) {}

  bool Next(ProcessRecord& record) override {
    while (const dirent* entry = ::readdir(dir_.Get())) {
      if (ParsePid(entry->d_name, record.pid)) {
        // Callers may reuse one record, and NameWithoutAccess fills only an empty exeFile, so an
        // earlier process's name must go.
        record.exeFile.clear();
        return true;
      }
    }
    return false;
  }

  ImagePath ReadImagePath(ProcessRecord& record) override {
    ImagePath result;
    // readlinkat() writes no closing zero, so only `length` marks the end; a target longer than
    // the buffer is cut to its size.
    ssize_t length = ::readlinkat(proc_, InProcess(record.pid, "exe").data(), target_.data(),
                                  target_.size());
    if (length >= 0) {
      const ExeImage image = ImageFromExeLink({target_.data(), static_cast<std::size_t>(length)});
      result.outcome = ImagePath::Outcome::Read;
      // Copies the path, because image.path points into target_, which the next call overwrites.
      result.text.assign(image.path);
      result.replaced = image.replaced;
      return result;
    }
    // Saved first, as the calls below can change errno.
    const int error = errno;
    if (error == EACCES || error == EPERM) {
      if (NameWithoutAccess(record)) return result;  // NotOpened
    } else if (::faccessat(proc_, InProcess(record.pid, "").data(), F_OK, 0) != 0) {
      // The link failed for a reason other than access and the process folder is missing too, so
      // the process ended after Next saw it.
      result.outcome = ImagePath::Outcome::Gone;
      return result;
    }
    // The process is still there but has no readable image, as with a kernel thread or zombie.
    result.outcome = ImagePath::Outcome::Unreadable;
    return result;
  }

 private:
  // Without access to the exe link the first argument names the process, else
  // its command name; a kernel thread or zombie has no name at all (false).
  bool NameWithoutAccess(ProcessRecord& record) const {
    std::string text;
    std::string name;
    if (ReadSmallFile(proc_, InProcess(record.pid, "cmdline").data(), text)) name = NameFromCmdline(text);
    if (name.empty() && ReadSmallFile(proc_, InProcess(record.pid, "stat").data(), text)) {
      // Reached only when the command line gave no name; otherwise the stat line is not read at
      // all.
      if (StatShowsNoExecutable(text)) return false;
      name = NameFromStat(text);
    }
    // A name already in the record is kept.
    if (record.exeFile.empty()) record.exeFile = name;
    return true;
  }

  int proc_;  // the table's /proc descriptor, which outlives the snapshot
  ScopedDir dir_;
  std::array<char, 4096> target_;
};

}  // namespace

ProcProcessTable::ProcProcessTable()
    : proc_(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

std::unique_ptr<ProcessSnapshot> ProcProcessTable::TakeSnapshot() {
  if (!proc_) return nullptr;
  // Opened anew for each snapshot, so that walks do not share a read position; proc_ serves only
  // the *at() calls.
  ScopedDir dir(::opendir("/proc"));
  if (!dir) return nullptr;
  return std::make_unique<ProcSnapshot>(proc_.Get(), std::move(dir));
}

}  // namespace platform::posix
