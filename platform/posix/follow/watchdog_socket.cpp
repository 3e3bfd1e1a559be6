#include "platform/posix/follow/watchdog_socket.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/posix/base/passed_descriptors.h"

namespace platform::posix {
namespace {

constexpr int kNameTries = 8;
// Random bytes in a socket's name.
constexpr std::size_t kNameBytes = 16;

// The folder, open, when it is a folder (not a link) of this service's user
// that nobody else may change; traversable by everyone, so the launched user
// reaches the socket in it, and listable by nobody else. Made, with its
// parent, when missing and `make` says so.
ScopedFd OpenFolder(const std::string& folder, int& error, bool make = true) {
  const std::string parent = make ? folder.substr(0, folder.rfind('/')) : std::string();
  if (!parent.empty() && ::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) {
    error = errno;
    return {};
  }
  if (make && ::mkdir(folder.c_str(), 0711) != 0 && errno != EEXIST) {
    error = errno;
    return {};
  }
  ScopedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.Get(), &info) != 0) {
    error = errno;
    return {};
  }
  if (info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
    error = EPERM;
    return {};
  }
  if ((info.st_mode & 07777) != 0711 && ::fchmod(fd.Get(), 0711) != 0) {
    error = errno;
    return {};
  }
  return fd;
}

std::string RandomName() {
  std::array<unsigned char, kNameBytes> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (const unsigned char byte : random) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0xf];
  }
  return name;
}

// A datagram socket whose every datagram comes with its sender's
// credentials and, where the kernel can refuse them, none with descriptors
// (elsewhere the reader hands those to its closer); never waits.
ScopedFd NewSocket(int& error) {
  ScopedFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const int on = 1;
  if (!socket || ::setsockopt(socket.Get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    error = errno;
    return {};
  }
  if (const int refused = RefusePassedDescriptors(socket.Get()); refused != 0 && refused != ENOPROTOOPT) {
    error = refused;
    return {};
  }
  return socket;
}

// Binds `socket` to `name` in the folder `folder` refers to, through the
// folder's descriptor: the very folder that was judged, whatever its path
// names by now.
int BindIn(int socket, int folder, const std::string& name) {
  const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
}

}  // namespace

std::unique_ptr<WatchdogSocket> WatchdogSocket::Make(const std::string& folder, uid_t uid, gid_t gid,
                                                     std::shared_ptr<WatchdogReader> reader, int& error) {
  error = 0;
  ScopedFd dir = OpenFolder(folder, error);
  ScopedFd socket = dir ? NewSocket(error) : ScopedFd();
  if (!socket) return nullptr;
  // A name that is taken (by nothing the service made) gives way to another.
  std::string name;
  for (int tries = 0; tries < kNameTries; ++tries) {
    name = RandomName();
    error = name.empty() ? EIO : BindIn(socket.Get(), dir.Get(), name);
    if (error != EADDRINUSE) break;
  }
  if (error != 0) return nullptr;
  return GiveToUser(folder, std::move(dir), std::move(name), std::move(socket), uid, gid, std::move(reader), error);
}

std::unique_ptr<WatchdogSocket> WatchdogSocket::BindAgain(const std::string& folder, const std::string& name,
                                                          uid_t uid, gid_t gid,
                                                          std::shared_ptr<WatchdogReader> reader, int& error) {
  error = 0;
  if (!IsWatchdogSocketName(name)) {
    error = EINVAL;
    return nullptr;
  }
  ScopedFd dir = OpenFolder(folder, error);
  if (!dir) return nullptr;
  struct stat left {};
  if (::fstatat(dir.Get(), name.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISSOCK(left.st_mode)) {
      error = EEXIST;
      return nullptr;
    }
    ::unlinkat(dir.Get(), name.c_str(), 0);
  }
  ScopedFd socket = NewSocket(error);
  if (!socket) return nullptr;
  error = BindIn(socket.Get(), dir.Get(), name);
  if (error != 0) return nullptr;
  return GiveToUser(folder, std::move(dir), name, std::move(socket), uid, gid, std::move(reader), error);
}

// Bound as root with the service's file mode mask: nobody else may write to
// it until it is the user's. Read from then on; where it cannot be, the
// object goes at once, and the file with it.
std::unique_ptr<WatchdogSocket> WatchdogSocket::GiveToUser(const std::string& folder, ScopedFd dir, std::string name,
                                                           ScopedFd socket, uid_t uid, gid_t gid,
                                                           std::shared_ptr<WatchdogReader> reader, int& error) {
  struct stat file {};
  if (::fchmodat(dir.Get(), name.c_str(), 0600, 0) != 0 ||
      ::fchownat(dir.Get(), name.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstatat(dir.Get(), name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    ::unlinkat(dir.Get(), name.c_str(), 0);
    return nullptr;
  }
  std::string path = folder + "/" + name;
  std::unique_ptr<WatchdogSocket> made(new WatchdogSocket(std::move(dir), std::move(name), std::move(path),
                                                          std::move(socket), file.st_ino, std::move(reader)));
  made->reading_ = made->reader_->Watch(made->socket_.Get(), uid, error);
  if (made->reading_ == 0) return nullptr;
  return made;
}

WatchdogSocket::WatchdogSocket(ScopedFd folder, std::string name, std::string path, ScopedFd socket, ino_t file,
                               std::shared_ptr<WatchdogReader> reader)
    : folder_(std::move(folder)), name_(std::move(name)), path_(std::move(path)), socket_(std::move(socket)),
      file_(file), reader_(std::move(reader)) {}

// The reader lets go of the socket before its descriptor closes, on the
// reader's closer: its thread never reads a descriptor closed, or reused
// since, and descriptors still queued on it close where they harm nothing.
WatchdogSocket::~WatchdogSocket() {
  reader_->Forget(reading_, std::move(socket_));
  struct stat file {};
  if (::fstatat(folder_.Get(), name_.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 && file.st_ino == file_) {
    ::unlinkat(folder_.Get(), name_.c_str(), 0);
  }
}

std::uint32_t WatchdogSocket::TakePings(const std::function<bool(pid_t)>& belongs) {
  std::uint32_t pings = 0;
  for (const auto& [pid, count] : reader_->Take(reading_)) {
    if (!belongs(pid)) continue;
    pings = count > std::numeric_limits<std::uint32_t>::max() - pings ? std::numeric_limits<std::uint32_t>::max()
                                                                      : pings + count;
  }
  return pings;
}

void RemoveWatchdogSocket(const std::string& folder, const std::string& name) {
  int error = 0;
  const ScopedFd dir = IsWatchdogSocketName(name) ? OpenFolder(folder, error, false) : ScopedFd();
  struct stat left {};
  if (dir && ::fstatat(dir.Get(), name.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(left.st_mode)) {
    ::unlinkat(dir.Get(), name.c_str(), 0);
  }
}

bool IsWatchdogSocketName(std::string_view name) {
  return name.size() == kNameBytes * 2 && name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace platform::posix
