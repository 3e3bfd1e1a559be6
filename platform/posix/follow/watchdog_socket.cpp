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

namespace platform::posix {
namespace {

// The largest notification read whole, as systemd reads them; a longer one
// is dropped.
constexpr std::size_t kMaxDatagram = 4096;
// How many datagrams one take reads at most: a program that floods its
// socket cannot hold up the service's check.
constexpr int kMaxDatagramsPerTake = 256;
// Descriptors a datagram may carry (FDSTORE=1): room to receive and close
// them; the kernel closes any beyond.
constexpr std::size_t kMaxPassedDescriptors = 16;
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
// credentials; never waits.
ScopedFd NewSocket(int& error) {
  ScopedFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const int on = 1;
  if (!socket || ::setsockopt(socket.Get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    error = errno;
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

// Closes every descriptor a datagram carried; the sender's credentials, pid
// 0 when the kernel attached none.
ucred ReadControl(msghdr& message) {
  ucred sender{};
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET) continue;
    if (header->cmsg_type == SCM_CREDENTIALS && header->cmsg_len == CMSG_LEN(sizeof(ucred))) {
      std::memcpy(&sender, CMSG_DATA(header), sizeof sender);
    } else if (header->cmsg_type == SCM_RIGHTS) {
      const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
        if (fd >= 0) ::close(fd);
      }
    }
  }
  return sender;
}

}  // namespace

std::unique_ptr<WatchdogSocket> WatchdogSocket::Make(const std::string& folder, uid_t uid, gid_t gid, int& error) {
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
  return GiveToUser(folder, std::move(dir), std::move(name), std::move(socket), uid, gid, error);
}

std::unique_ptr<WatchdogSocket> WatchdogSocket::BindAgain(const std::string& folder, const std::string& name,
                                                          uid_t uid, gid_t gid, int& error) {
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
  return GiveToUser(folder, std::move(dir), name, std::move(socket), uid, gid, error);
}

// Bound as root with the service's file mode mask: nobody else may write to
// it until it is the user's.
std::unique_ptr<WatchdogSocket> WatchdogSocket::GiveToUser(const std::string& folder, ScopedFd dir, std::string name,
                                                           ScopedFd socket, uid_t uid, gid_t gid, int& error) {
  struct stat file {};
  if (::fchmodat(dir.Get(), name.c_str(), 0600, 0) != 0 ||
      ::fchownat(dir.Get(), name.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstatat(dir.Get(), name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    ::unlinkat(dir.Get(), name.c_str(), 0);
    return nullptr;
  }
  std::string path = folder + "/" + name;
  return std::unique_ptr<WatchdogSocket>(
      new WatchdogSocket(std::move(dir), std::move(name), std::move(path), std::move(socket), uid, file.st_ino));
}

WatchdogSocket::WatchdogSocket(ScopedFd folder, std::string name, std::string path, ScopedFd socket, uid_t uid,
                               ino_t file)
    : folder_(std::move(folder)), name_(std::move(name)), path_(std::move(path)), socket_(std::move(socket)),
      uid_(uid), file_(file) {}

WatchdogSocket::~WatchdogSocket() {
  struct stat file {};
  if (::fstatat(folder_.Get(), name_.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 && file.st_ino == file_) {
    ::unlinkat(folder_.Get(), name_.c_str(), 0);
  }
}

std::uint32_t WatchdogSocket::TakePings(const std::function<bool(pid_t)>& belongs) {
  std::uint32_t pings = 0;
  for (int taken = 0; taken < kMaxDatagramsPerTake; ++taken) {
    std::array<char, kMaxDatagram> text;
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)>
        control;
    iovec data{text.data(), text.size()};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    const ssize_t got = ::recvmsg(socket_.Get(), &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;  // EAGAIN: nothing more waits
    const ucred sender = ReadControl(message);
    if ((message.msg_flags & MSG_TRUNC) != 0 || sender.pid <= 0 || sender.uid != uid_) continue;
    if (AsksToKeepAlive(std::string_view(text.data(), static_cast<std::size_t>(got))) && belongs(sender.pid)) {
      ++pings;
    }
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

bool AsksToKeepAlive(std::string_view datagram) {
  while (!datagram.empty()) {
    const std::size_t end = datagram.find('\n');
    if (datagram.substr(0, end) == "WATCHDOG=1") return true;
    if (end == std::string_view::npos) break;
    datagram.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace platform::posix
