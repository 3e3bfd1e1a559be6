#include "proc_process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "proc_names.h"

namespace platform::posix {
namespace {

}  // namespace

// Every handle given out is one of these.
struct ProcProcessTable::TableHandle {
  virtual ~TableHandle() = default;
  bool isProcess = false;
};

struct ProcProcessTable::OpenedProcess final : TableHandle {
  OpenedProcess() { isProcess = true; }
  bool hasImage = false;
  std::string image;
};

namespace {

struct Snapshot final : ProcProcessTable::TableHandle {
  ScopedDir dir;
};

// /proc's entry names that are all digits are processes.
bool ParsePid(const char* name, std::uint32_t& pid) {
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
  RelativePath path{};
  char digits[10];
  std::size_t count = 0;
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

}  // namespace

ProcProcessTable::ProcProcessTable()
    : proc_(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

ProcProcessTable::~ProcProcessTable() = default;

ProcessTable::Handle ProcProcessTable::OpenSnapshot() {
  auto snapshot = std::make_unique<Snapshot>();
  snapshot->dir.Reset(::opendir("/proc"));
  if (!snapshot->dir || !proc_) return nullptr;
  return static_cast<TableHandle*>(snapshot.release());
}

bool ProcProcessTable::FirstProcess(Handle snapshot, ProcessRecord& record) {
  ::rewinddir(static_cast<Snapshot*>(static_cast<TableHandle*>(snapshot))->dir.Get());
  return NextProcess(snapshot, record);
}

bool ProcProcessTable::NextProcess(Handle snapshot, ProcessRecord& record) {
  DIR* dir = static_cast<Snapshot*>(static_cast<TableHandle*>(snapshot))->dir.Get();
  while (const dirent* entry = ::readdir(dir)) {
    if (ParsePid(entry->d_name, record.pid)) {
      record.exeFile.clear();
      return true;
    }
  }
  return false;
}

ProcessTable::Handle ProcProcessTable::OpenProcess(ProcessRecord& record) {
  std::array<char, 4096> target;
  ssize_t length = ::readlinkat(proc_.Get(), InProcess(record.pid, "exe").data(), target.data(),
                                target.size());
  if (length < 0) {
    int error = errno;
    if ((error == EACCES || error == EPERM) && NameWithoutAccess(record)) return nullptr;
    if (error != EACCES && error != EPERM &&
        ::faccessat(proc_.Get(), InProcess(record.pid, "").data(), F_OK, 0) != 0) {
      return nullptr;  // gone since the walk saw it
    }
  }
  std::unique_ptr<OpenedProcess> opened = TakeSpare();
  opened->hasImage = length >= 0;
  if (opened->hasImage) {
    opened->image.assign(ImageFromExeLink({target.data(), static_cast<std::size_t>(length)}));
  }
  return static_cast<TableHandle*>(opened.release());
}

bool ProcProcessTable::QueryImagePath(Handle process, std::string& path) {
  const auto* opened = static_cast<OpenedProcess*>(static_cast<TableHandle*>(process));
  if (!opened->hasImage) return false;
  path = opened->image;
  return true;
}

// Process handles are kept for the next open, strings and all, so a walk
// allocates nothing per process beyond the names it hands out.
void ProcProcessTable::Close(Handle handle) {
  std::unique_ptr<TableHandle> owned(static_cast<TableHandle*>(handle));
  if (owned && owned->isProcess && spare_.size() < kMaxSpare) {
    spare_.emplace_back(static_cast<OpenedProcess*>(owned.release()));
  }
}

std::unique_ptr<ProcProcessTable::OpenedProcess> ProcProcessTable::TakeSpare() {
  if (spare_.empty()) return std::make_unique<OpenedProcess>();
  std::unique_ptr<OpenedProcess> opened = std::move(spare_.back());
  spare_.pop_back();
  return opened;
}

// Without access to the exe link the first argument names the process, else
// its command name; a kernel thread or zombie has no name at all (false).
bool ProcProcessTable::NameWithoutAccess(ProcessRecord& record) const {
  std::string text;
  std::string name;
  if (ReadSmallFile(InProcess(record.pid, "cmdline").data(), text)) name = NameFromCmdline(text);
  if (name.empty() && ReadSmallFile(InProcess(record.pid, "stat").data(), text)) {
    if (StatShowsNoExecutable(text)) return false;
    name = NameFromStat(text);
  }
  if (record.exeFile.empty()) record.exeFile = name;
  return true;
}

// The first 4 KiB are plenty for a first argument or a command name.
bool ProcProcessTable::ReadSmallFile(const char* relative, std::string& text) const {
  ScopedFd fd(::openat(proc_.Get(), relative, O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  std::array<char, 4096> buffer;
  ssize_t got;
  do {
    got = ::read(fd.Get(), buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) return false;
  text.assign(buffer.data(), static_cast<std::size_t>(got));
  return true;
}

}  // namespace platform::posix
