/*
 * Turns a launch's record into a few lines of text and back, and keeps that text as one file per
 * entry in a folder only the service's user may change. RecordText and ParseRecord mirror each
 * other line by line, so a change to one needs the same change in the other. A write goes to a
 * second file that is then renamed over the first, and a read accepts the text whole or not at
 * all. KeptRecord drives this through a launch's life, and its copy must equal what it last wrote,
 * since removal compares the two.
 */
#include "platform/posix/follow/launch_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <vector>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/cgroups/launch_scopes.h"
#include "platform/posix/follow/watchdog_socket.h"

namespace platform::posix {
namespace {

// The first line must equal this exactly, so changing it makes ParseRecord refuse the records
// already on disk.
constexpr std::string_view kHeader = "vessik launch 1";
constexpr std::size_t kMaxRecord = 4096;

const char* ModeName(LaunchRecord::Mode mode) {
  switch (mode) {
    case LaunchRecord::Mode::Scope: return "scope";
    case LaunchRecord::Mode::Cgroup: return "cgroup";
    case LaunchRecord::Mode::Keeper: return "keeper";
  }
  return "";
}

std::string Mark(const ProcessMark& mark) {
  return std::to_string(mark.pid) + " " + std::to_string(mark.startTime);
}

// `text` is exactly one number; false otherwise.
template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  // A number out of range gives an error, not a wrapped value. "12x" stops at the x and fails the
  // end check, but `value` is already 12 by then, so callers must not use it after false.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "<key> <rest>": the rest, or nullopt for another key.
std::optional<std::string_view> After(std::string_view line, std::string_view key) {
  // The size test comes first and keeps line[key.size()] in range. With the key "mode", "mode
  // keeper" gives "keeper", while "model x" is refused because an l stands where the space must
  // be.
  if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ' ') return std::nullopt;
  return line.substr(key.size() + 1);
}

bool ReadMark(std::optional<std::string_view> text, ProcessMark& mark) {
  if (!text) return false;
  const std::size_t space = text->find(' ');
  // Pid 0 passes, as it stands for a process not known. In "12 3 4" the second part is "3 4",
  // which ReadNumber refuses.
  return space != std::string_view::npos && ReadNumber(text->substr(0, space), mark.pid) && mark.pid >= 0 &&
         ReadNumber(text->substr(space + 1), mark.startTime);
}

bool ReadMode(std::optional<std::string_view> text, LaunchRecord::Mode& mode) {
  // A new mode needs a place in this list as well as in ModeName, or its records are written but
  // never read back.
  for (const auto candidate : {LaunchRecord::Mode::Scope, LaunchRecord::Mode::Cgroup, LaunchRecord::Mode::Keeper}) {
    if (text && *text == ModeName(candidate)) {
      mode = candidate;
      return true;
    }
  }
  return false;
}

bool ReadCgroup(std::optional<std::string_view> text, LaunchRecord& record) {
  if (!text) return false;
  const std::size_t space = text->find(' ');
  // Only the first space splits, so a path may hold spaces itself: "77 /a b" is id 77 and path "/a
  // b".
  if (space == std::string_view::npos || !ReadNumber(text->substr(0, space), record.cgroupId)) return false;
  const std::string_view path = text->substr(space + 1);
  if (path != "-" && !path.starts_with('/')) return false;
  record.cgroup = path == "-" ? std::string() : std::string(path);
  return true;
}

bool ReadWord(std::optional<std::string_view> text, std::string& word) {
  if (!text || text->empty() || text->find(' ') != std::string_view::npos) return false;
  word = *text == "-" ? std::string() : std::string(*text);
  return true;
}

// Records written before the launch's user was kept have no such line.
std::string UserLine(const LaunchRecord& record) {
  return record.uid ? "user " + std::to_string(*record.uid) + "\n" : std::string();
}

// A launch without a watchdog socket has no such line, as records had
// before there were any.
std::string WatchdogLine(const LaunchRecord& record) {
  if (!record.watchdog) return {};
  return "watchdog " + record.watchdog->name + " " + std::to_string(record.watchdog->uid) + " " +
         std::to_string(record.watchdog->gid) + "\n";
}

// "<name> <uid> <gid>", the name as a watchdog socket's is made.
bool ReadWatchdog(std::string_view text, std::optional<WatchdogRecord>& watchdog) {
  const std::size_t first = text.find(' ');
  // Without a first space this is npos too, so one test below covers both. For "a 10 20" the
  // spaces are at 1 and 4, and the uid is the 2 characters from 2 on.
  const std::size_t second = first == std::string_view::npos ? first : text.find(' ', first + 1);
  WatchdogRecord read;
  if (second == std::string_view::npos || !ReadNumber(text.substr(first + 1, second - first - 1), read.uid) ||
      !ReadNumber(text.substr(second + 1), read.gid)) {
    return false;
  }
  read.name = std::string(text.substr(0, first));
  if (!IsWatchdogSocketName(read.name)) return false;
  watchdog = read;
  return true;
}

bool ReadYesNo(std::optional<std::string_view> text, bool& value) {
  if (!text || (*text != "yes" && *text != "no")) return false;
  value = *text == "yes";
  return true;
}

// The lines are views into `text`, which must outlive them. A text cut off in its last line gives
// no lines at all, so ParseRecord refuses it.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};  // a record ends with a line end
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The records' folder, open, when it is a folder (not a link to one) that
// only this service's user may change.
ScopedFd OpenFolder(const std::string& folder) {
  ScopedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  // Checks the folder through its open descriptor, the same one the files are then reached by, so
  // swapping the path afterwards changes nothing. 022 is write permission for group and others:
  // 0755 passes, 0775 does not.
  if (!fd || ::fstat(fd.Get(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
    return ScopedFd();
  }
  return fd;
}

// The whole file `name` in `folder` when it is a regular file of at most
// kMaxRecord bytes. Never follows a link and never waits on a FIFO.
std::optional<std::string> ReadRegularFile(int folder, const std::string& name) {
  const ScopedFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // One byte above the limit tells a full record from one too long: 4096 bytes pass, while a
  // longer file fills all 4097 and is refused.
  std::array<char, kMaxRecord + 1> buffer;
  std::size_t size = 0;
  while (size < buffer.size()) {
    const ssize_t got = ::read(fd.Get(), buffer.data() + size, buffer.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  if (size > kMaxRecord) return std::nullopt;
  return std::string(buffer.data(), size);
}

}  // namespace

std::string RecordText(const LaunchRecord& record) {
  // An empty cgroup or session is written as "-", because ReadCgroup and ReadWord refuse an empty
  // rest.
  return std::string(kHeader) + "\n" + "mode " + ModeName(record.mode) + "\n" + "keeper " + Mark(record.keeper) +
         "\n" + "first " + Mark(record.first) + "\n" + "cgroup " + std::to_string(record.cgroupId) + " " +
         (record.cgroup.empty() ? "-" : record.cgroup) + "\n" + "session " +
         (record.session.empty() ? "-" : record.session) + "\n" + "handed-over " +
         (record.handedOver ? "yes" : "no") + "\n" + UserLine(record) + WatchdogLine(record);
}

std::optional<LaunchRecord> ParseRecord(std::string_view text) {
  const std::vector<std::string_view> lines = Lines(text);
  LaunchRecord record;
  // Seven lines are fixed and two optional. The count is tested before any line is indexed.
  if (lines.size() < 7 || lines.size() > 9 || lines[0] != kHeader || !ReadMode(After(lines[1], "mode"), record.mode) ||
      !ReadMark(After(lines[2], "keeper"), record.keeper) || !ReadMark(After(lines[3], "first"), record.first) ||
      !ReadCgroup(After(lines[4], "cgroup"), record) || !ReadWord(After(lines[5], "session"), record.session) ||
      !ReadYesNo(After(lines[6], "handed-over"), record.handedOver)) {
    return std::nullopt;
  }
  // Then, each at most once and in this order, the user and the watchdog.
  std::size_t next = 7;
  if (next < lines.size() && After(lines[next], "user")) {
    uid_t uid = 0;
    if (!ReadNumber(*After(lines[next], "user"), uid)) return std::nullopt;
    record.uid = uid;
    ++next;
  }
  if (next < lines.size()) {
    const std::optional<std::string_view> watchdog = After(lines[next], "watchdog");
    if (!watchdog || !ReadWatchdog(*watchdog, record.watchdog)) return std::nullopt;
    ++next;
  }
  // Catches the optional lines in the wrong order: with the watchdog at 7 and the user at 8,
  // `next` stops at 8 of 9.
  if (next != lines.size()) return std::nullopt;
  // Each mode names what follows it.
  const bool keeper = record.mode == LaunchRecord::Mode::Keeper;
  if (keeper ? record.keeper.pid <= 1 : record.cgroup.empty()) return std::nullopt;
  return record;
}

LaunchRecords::LaunchRecords(std::string folder) : folder_(std::move(folder)) {}

// The entry's name escaped as for its cgroups, so that every section name has
// a file of its own.
std::string LaunchRecords::FileName(const std::string& entryName) const {
  return ScopeUnitPrefix(entryName) + "launch";
}

bool LaunchRecords::Write(const std::string& entryName, const LaunchRecord& record) const {
  // The folder above is the service's status folder, which users may read.
  const std::string parent = folder_.substr(0, folder_.rfind('/'));
  if (!parent.empty() && ::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
  // A folder already there keeps its mode and owner; OpenFolder then decides whether it will do.
  if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
  const ScopedFd folder = OpenFolder(folder_);
  if (!folder) return false;
  const std::string file = FileName(entryName);
  const std::string temporary = file + ".new";
  const std::string text = RecordText(record);
  {
    // O_TRUNC clears what an interrupted write left behind. A short write returns before the
    // rename, so the earlier record stays.
    const ScopedFd fd(::openat(folder.Get(), temporary.c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd || ::write(fd.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
  }
  return ::renameat(folder.Get(), temporary.c_str(), folder.Get(), file.c_str()) == 0;
}

std::optional<LaunchRecord> LaunchRecords::Read(const std::string& entryName) const {
  const ScopedFd folder = OpenFolder(folder_);
  if (!folder) return std::nullopt;
  const std::optional<std::string> text = ReadRegularFile(folder.Get(), FileName(entryName));
  return text ? ParseRecord(*text) : std::nullopt;
}

void LaunchRecords::Remove(const std::string& entryName, const LaunchRecord& record) const {
  const ScopedFd folder = OpenFolder(folder_);
  // A missing or unreadable record equals no `record`, so nothing is unlinked then.
  if (folder && Read(entryName) == record) ::unlinkat(folder.Get(), FileName(entryName).c_str(), 0);
}

KeptRecord::KeptRecord(std::shared_ptr<const LaunchRecords> records, std::string entryName, LaunchRecord record)
    : records_(std::move(records)), entryName_(std::move(entryName)), record_(std::move(record)) {
  if (records_) records_->Write(entryName_, record_);
}

void KeptRecord::HandOver() {
  if (!records_ || record_.handedOver) return;
  // The copy changes along with the file, or Ended would find them different and leave the file.
  // The flag also stops a rewrite at each look KeeperProgram takes after the hand-over.
  record_.handedOver = true;
  records_->Write(entryName_, record_);
}

void KeptRecord::Ended() {
  if (records_) records_->Remove(entryName_, record_);
  // Without the records, a later HandOver cannot write the file again.
  records_.reset();
}

}  // namespace platform::posix
