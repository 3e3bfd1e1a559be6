// The watchdog reader: one thread reads every launch's watchdog socket as
// datagrams come, so a program that pings far more often than the service
// checks never waits in its send (a socket's queue holds a handful of
// datagrams), and each socket keeps its own note of who pinged, bounded,
// until it is taken. A socket that goes while its sender floods it is let go
// safely, and its descriptor's number, reused, reaches the new socket alone.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/follow/watchdog_reader.h"
#include "platform/posix/follow/watchdog_socket.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::WatchdogReader;
using platform::posix::WatchdogSocket;
using Clock = std::chrono::steady_clock;

constexpr int kForever = -1;

gid_t GroupOf(uid_t uid) {
  const passwd* account = ::getpwuid(uid);
  return account ? account->pw_gid : static_cast<gid_t>(uid);
}

// A process of the launched user that sends "WATCHDOG=1" to the socket at
// `path` `pings` times as fast as its blocking sends return (kForever: until
// one fails), then exits. Killed and reaped at the end if it still runs.
class Sender {
 public:
  Sender(const std::string& path, int pings) : pid_(::fork()) {
    if (pid_ != 0) return;
    // Not a holder of the test's own sockets: one that goes must close.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    const uid_t uid = posix_test::LaunchUid();
    if (::getuid() != uid && (::setgroups(0, nullptr) != 0 || ::setgid(GroupOf(uid)) != 0 || ::setuid(uid) != 0)) {
      ::_exit(126);
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    static constexpr char kPing[] = "WATCHDOG=1";
    for (int sent = 0; pings == kForever || sent < pings; ++sent) {
      if (::sendto(fd, kPing, sizeof kPing - 1, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                   sizeof address) < 0) {
        ::_exit(pings == kForever ? 0 : 1);
      }
    }
    ::_exit(0);
  }
  ~Sender() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  pid_t Pid() const { return pid_; }
  // True once it has exited, having sent all it was to, within a generous
  // while; false when it is still held up in a send by then.
  bool Finishes() {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reaped_ = true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

// The service's watchdog folder with a reader for its sockets, as the
// console binding has them; its run folder is traversable by the launched
// user, like /run/vessik.
struct Sockets {
  posix_test::TempDir run;
  std::shared_ptr<WatchdogReader> reader = std::make_shared<WatchdogReader>();

  Sockets() { ::chmod(run.Path().c_str(), 0755); }

  std::unique_ptr<WatchdogSocket> Make() {
    const uid_t uid = posix_test::LaunchUid();
    int error = 0;
    auto socket = WatchdogSocket::Make(run.File("watchdog"), uid, GroupOf(uid), reader, error);
    EXPECT_TRUE(socket) << std::strerror(error);
    return socket;
  }
};

std::uint32_t PingsOf(WatchdogSocket& socket, pid_t sender) {
  return socket.TakePings([&](pid_t pid) { return pid == sender; });
}

// Senders flooding several sockets at once each send all their pings while
// nothing takes them; every ping is then there to count.
TEST(WatchdogReaderTest, SendersFloodingTheirSocketsNeverWaitForATake) {
  constexpr std::size_t kSockets = 8;
  constexpr int kPings = 200;
  Sockets s;
  std::vector<std::unique_ptr<WatchdogSocket>> sockets;
  std::vector<std::unique_ptr<Sender>> senders;
  for (std::size_t i = 0; i < kSockets; ++i) {
    sockets.push_back(s.Make());
    ASSERT_TRUE(sockets.back());
    senders.push_back(std::make_unique<Sender>(sockets.back()->Path(), kPings));
  }
  for (std::size_t i = 0; i < kSockets; ++i) {
    EXPECT_TRUE(senders[i]->Finishes()) << "sender " << i << " was held up in its send";
    EXPECT_EQ(PingsOf(*sockets[i], senders[i]->Pid()), static_cast<std::uint32_t>(kPings)) << "socket " << i;
  }
}

// A socket notes so many senders between two takes and no more; each take
// starts its note afresh.
TEST(WatchdogReaderTest, KeepsABoundedNoteOfWhoPinged) {
  Sockets s;
  auto socket = s.Make();
  ASSERT_TRUE(socket);
  for (std::size_t i = 0; i < platform::posix::kMaxWatchdogSenders + 6; ++i) {
    Sender sender(socket->Path(), 1);
    ASSERT_TRUE(sender.Finishes());
  }
  std::size_t asked = 0;
  const auto everyone = [&](pid_t) {
    ++asked;
    return true;
  };
  EXPECT_EQ(socket->TakePings(everyone), platform::posix::kMaxWatchdogSenders);
  EXPECT_EQ(asked, platform::posix::kMaxWatchdogSenders);
  Sender later(socket->Path(), 3);
  ASSERT_TRUE(later.Finishes());
  EXPECT_EQ(socket->TakePings(everyone), 3u);
}

// Sockets come and go while their senders flood them and the thread reads:
// one that goes lets its sender go too, and the next socket, on the same
// descriptor number, counts its own pings alone.
TEST(WatchdogReaderTest, ASocketGoesSafelyWhileItsSenderFloodsIt) {
  constexpr int kRounds = 20;
  constexpr int kPings = 50;
  Sockets s;
  for (int round = 0; round < kRounds; ++round) {
    auto socket = s.Make();
    ASSERT_TRUE(socket);
    Sender counted(socket->Path(), kPings);
    ASSERT_TRUE(counted.Finishes());
    EXPECT_EQ(PingsOf(*socket, counted.Pid()), static_cast<std::uint32_t>(kPings)) << "round " << round;
    Sender flooding(socket->Path(), kForever);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (PingsOf(*socket, flooding.Pid()) == 0 && Clock::now() < deadline) {
      std::this_thread::yield();
    }
    socket.reset();
    EXPECT_TRUE(flooding.Finishes()) << "round " << round << ": the sender stayed held up";
  }
}

}  // namespace
