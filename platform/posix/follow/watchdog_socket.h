// A launch's end of the watchdog protocol (systemd's notification protocol,
// as sd_notify speaks it): a datagram socket of its own, which the program
// finds by $NOTIFY_SOCKET. It lies in a folder only the service may change,
// and only the launched user (and root) may write to it. A keep-alive ping
// ("WATCHDOG=1") counts only when the credentials the kernel attaches to its
// datagram name a process of the launch running as that user. The socket
// file goes with this object.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

// Where the service keeps its launches' watchdog sockets.
inline constexpr const char* kWatchdogSocketsFolder = "/run/vessik/watchdog";

class WatchdogSocket {
 public:
  // Binds a socket with a name nobody can guess in `folder` (made with mode
  // 0711 when missing, its parent with 0755; refused when it is a link, or a
  // folder another user owns or that others may write) and gives it to
  // `uid`:`gid` with mode 0600. nullptr with `error` set when that fails.
  static std::unique_ptr<WatchdogSocket> Make(const std::string& folder, uid_t uid, gid_t gid, int& error);
  // Binds the socket named `name` in `folder` again, as Make made it, in
  // place of what an earlier run of the service left there (a socket no one
  // reads any more): a launch found again after a restart keeps its
  // $NOTIFY_SOCKET. nullptr with `error` set when that fails, or when
  // something other than a socket has the name.
  static std::unique_ptr<WatchdogSocket> BindAgain(const std::string& folder, const std::string& name, uid_t uid,
                                                   gid_t gid, int& error);
  ~WatchdogSocket();
  WatchdogSocket(const WatchdogSocket&) = delete;
  WatchdogSocket& operator=(const WatchdogSocket&) = delete;

  // The socket's path, for $NOTIFY_SOCKET, and its name in the folder.
  const std::string& Path() const { return path_; }
  const std::string& Name() const { return name_; }
  // Reads the datagrams waiting (a bounded number), never waits: how many
  // of them ask to be kept alive and were sent by the launched user from a
  // process `belongs` accepts. Everything else is read and dropped;
  // descriptors passed along are closed.
  std::uint32_t TakePings(const std::function<bool(pid_t)>& belongs);

 private:
  WatchdogSocket(ScopedFd folder, std::string name, std::string path, ScopedFd socket, uid_t uid, ino_t file);
  // Gives the socket bound as `name` in `dir` to the user, mode 0600.
  static std::unique_ptr<WatchdogSocket> GiveToUser(const std::string& folder, ScopedFd dir, std::string name,
                                                    ScopedFd socket, uid_t uid, gid_t gid, int& error);

  ScopedFd folder_;
  std::string name_;
  std::string path_;
  ScopedFd socket_;
  uid_t uid_;
  ino_t file_;  // the socket file's inode: a file bound since in its place stays
};

// Removes the socket named `name` that an earlier run of the service left
// in `folder` for a launch that has ended since.
void RemoveWatchdogSocket(const std::string& folder, const std::string& name);

// True for a name Make gives a socket: 32 lowercase hexadecimal digits.
bool IsWatchdogSocketName(std::string_view name);

// True when a notification's text has the line "WATCHDOG=1" (its lines end
// with '\n'; the last one need not).
bool AsksToKeepAlive(std::string_view datagram);

}  // namespace platform::posix
