// A launch's end of the watchdog protocol (systemd's notification protocol,
// as sd_notify speaks it): a datagram socket of its own, which the program
// finds by $NOTIFY_SOCKET. It lies in a folder only the service may change,
// and only the launched user (and root) may write to it. A keep-alive ping
// ("WATCHDOG=1") counts only when the credentials the kernel attaches to its
// datagram name a process of the launch running as that user. Descriptors
// sent along are refused by the kernel where it can (passed_descriptors.h). The service's
// watchdog reader (watchdog_reader.h) reads the socket as datagrams come, so
// a program's sends need not wait for the next check. The socket file goes
// with this object.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/base/scoped_fd.h"
#include "platform/posix/follow/watchdog_reader.h"

namespace platform::posix {

// Where the service keeps its launches' watchdog sockets.
inline constexpr const char* kWatchdogSocketsFolder = "/run/vessik/watchdog";

class WatchdogSocket {
 public:
  // Binds a socket with a name nobody can guess in `folder` (made with mode
  // 0711 when missing, its parent with 0755; refused when it is a link, or a
  // folder another user owns or that others may write) and gives it to
  // `uid`:`gid` with mode 0600; `reader` reads it from then on. nullptr with
  // `error` set when that fails.
  static std::unique_ptr<WatchdogSocket> Make(const std::string& folder, uid_t uid, gid_t gid,
                                              std::shared_ptr<WatchdogReader> reader, int& error);
  // Binds the socket named `name` in `folder` again, as Make made it, in
  // place of what an earlier run of the service left there (a socket no one
  // reads any more): a launch found again after a restart keeps its
  // $NOTIFY_SOCKET. nullptr with `error` set when that fails, or when
  // something other than a socket has the name.
  static std::unique_ptr<WatchdogSocket> BindAgain(const std::string& folder, const std::string& name, uid_t uid,
                                                   gid_t gid, std::shared_ptr<WatchdogReader> reader, int& error);
  ~WatchdogSocket();
  WatchdogSocket(const WatchdogSocket&) = delete;
  WatchdogSocket& operator=(const WatchdogSocket&) = delete;

  // The socket's path, for $NOTIFY_SOCKET, and its name in the folder.
  const std::string& Path() const { return path_; }
  const std::string& Name() const { return name_; }
  // How many datagrams since the last take asked to be kept alive and were
  // sent by the launched user from a process `belongs` accepts (asked once
  // per sender), those still waiting read first (a bounded number); never
  // waits. Everything else is read and dropped; descriptors passed along
  // go to the reader's closer.
  std::uint32_t TakePings(const std::function<bool(pid_t)>& belongs);

 private:
  WatchdogSocket(ScopedFd folder, std::string name, std::string path, ScopedFd socket, ino_t file,
                 std::shared_ptr<WatchdogReader> reader);
  // Gives the socket bound as `name` in `dir` to the user, mode 0600, and
  // has `reader` read it.
  static std::unique_ptr<WatchdogSocket> GiveToUser(const std::string& folder, ScopedFd dir, std::string name,
                                                    ScopedFd socket, uid_t uid, gid_t gid,
                                                    std::shared_ptr<WatchdogReader> reader, int& error);

  ScopedFd folder_;
  std::string name_;
  std::string path_;
  ScopedFd socket_;
  ino_t file_;  // the socket file's inode: a file bound since in its place stays
  std::shared_ptr<WatchdogReader> reader_;
  std::uint64_t reading_ = 0;  // the socket's id with the reader
};

// Removes the socket named `name` that an earlier run of the service left
// in `folder` for a launch that has ended since.
void RemoveWatchdogSocket(const std::string& folder, const std::string& name);

// True for a name Make gives a socket: 32 lowercase hexadecimal digits.
bool IsWatchdogSocketName(std::string_view name);

}  // namespace platform::posix
