// The watchdog reader: one thread reads every launch's watchdog socket as
// datagrams come, so a program that pings far more often than the service
// checks never waits for a check in its send (a socket's queue holds a
// handful of datagrams), and each socket keeps its own note of who pinged,
// bounded, until it is taken. It reads each socket at its pace and no more,
// so a flooding sender waits in its own send while the launch's pings still
// count. A socket that goes while its sender floods it is let go safely, and
// its descriptor's number, reused, reaches the new socket alone. What a user
// passes along is refused by the socket, or closed where a close that never
// returns holds up nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/follow/watchdog_reader.h"
#include "platform/posix/follow/watchdog_socket.h"
#include "platform/posix/base/descriptor_closer.h"
#include "platform/posix/base/passed_descriptors.h"
#include "posix/lingering_socket.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::DescriptorCloser;
using platform::posix::ScopedFd;
using platform::posix::WatchdogPace;
using platform::posix::WatchdogReader;
using platform::posix::WatchdogSocket;
using Clock = std::chrono::steady_clock;

constexpr int kForever = -1;
// Sends until the socket stays full for a while, then exits.
constexpr int kUntilHeldUp = -2;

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
    if (pings == kUntilHeldUp) {
      // Connected, a full queue shows as a socket that cannot be written.
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
      for (;;) {
        if (::send(fd, kPing, sizeof kPing - 1, MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) continue;
        pollfd writable{fd, POLLOUT, 0};
        if (errno != EAGAIN || ::poll(&writable, 1, 2000) == 0) ::_exit(0);
      }
    }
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
  std::shared_ptr<WatchdogReader> reader;

  explicit Sockets(WatchdogPace pace = {})
      : reader(std::make_shared<WatchdogReader>(std::make_shared<DescriptorCloser>(), std::move(pace))) {
    ::chmod(run.Path().c_str(), 0755);
  }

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

// The pings of `sender` taken until there are `want`, or a generous while
// has passed.
std::uint32_t PingsUntil(WatchdogSocket& socket, pid_t sender, std::uint32_t want) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  std::uint32_t pings = PingsOf(socket, sender);
  while (pings < want && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pings += PingsOf(socket, sender);
  }
  return pings;
}

// Senders flooding several sockets at once each send all their pings while
// nothing takes them, each socket read at its pace; every ping is then
// there to count.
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
    EXPECT_EQ(PingsUntil(*sockets[i], senders[i]->Pid(), kPings), static_cast<std::uint32_t>(kPings))
        << "socket " << i;
  }
}

// A socket notes so many senders between two takes and no more; the pings of
// those beyond wait on the socket for the next take, none dropped, so
// senders outside a launch cannot crowd its own out of the note.
TEST(WatchdogReaderTest, KeepsABoundedNoteOfWhoPingedAndDropsNone) {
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
  std::uint32_t pings = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (pings < 9 && Clock::now() < deadline) pings += socket->TakePings(everyone);
  EXPECT_EQ(pings, 6u + 3u);
}

// With the clock standing still, a flooded socket is read exactly its
// pace's worth and then left: the sender finds it full and gives up. The
// next period reads that much again, and no more.
TEST(WatchdogReaderTest, ReadsASocketAtItsPaceAndNoMore) {
  constexpr int kPerPeriod = 4;
  std::atomic<Clock::rep> now{Clock::now().time_since_epoch().count()};
  WatchdogPace pace;
  pace.datagramsPerPeriod = kPerPeriod;
  pace.now = [&] { return Clock::time_point(Clock::duration(now.load())); };
  Sockets s(pace);
  auto socket = s.Make();
  ASSERT_TRUE(socket);
  Sender flooding(socket->Path(), kUntilHeldUp);
  ASSERT_TRUE(flooding.Finishes());
  EXPECT_EQ(PingsOf(*socket, flooding.Pid()), static_cast<std::uint32_t>(kPerPeriod));
  EXPECT_EQ(PingsOf(*socket, flooding.Pid()), 0u) << "nothing more in the same period";
  now += std::chrono::duration_cast<Clock::duration>(pace.period).count();
  EXPECT_EQ(PingsUntil(*socket, flooding.Pid(), kPerPeriod), static_cast<std::uint32_t>(kPerPeriod));
  EXPECT_EQ(PingsOf(*socket, flooding.Pid()), 0u);
}

// Another process of the user floods the launch's socket: the launch's own
// pings still go through and count.
TEST(WatchdogReaderTest, ALaunchsOwnPingsCountWhileAnotherSenderFloods) {
  constexpr int kOwnPings = 5;
  Sockets s;
  auto socket = s.Make();
  ASSERT_TRUE(socket);
  Sender flooding(socket->Path(), kForever);
  Sender own(socket->Path(), kOwnPings);
  EXPECT_TRUE(own.Finishes()) << "the launch's sender stayed held up";
  EXPECT_EQ(PingsUntil(*socket, own.Pid(), kOwnPings), static_cast<std::uint32_t>(kOwnPings));
}

// A datagram socket of the test's own that takes descriptors, as the
// service's do where the kernel cannot refuse them, read as `uid`'s.
struct OpenSocket {
  posix_test::TempDir dir;
  std::string path = dir.File("open");
  ScopedFd fd{::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  ScopedFd sender{::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)};

  OpenSocket() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int on = 1;
    EXPECT_EQ(::setsockopt(fd.Get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on), 0);
    EXPECT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  int Send(const std::string& text, int passed = -1, std::size_t count = 1) {
    if (passed >= 0) return posix_test::SendWithDescriptors(sender.Get(), path, text, passed, count);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return ::sendto(sender.Get(), text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address),
                    sizeof address) >= 0 ? 0 : errno;
  }
};

// True once `work` has returned within a generous while.
template <typename Work>
bool Returns(Work work) {
  auto done = std::async(std::launch::async, std::move(work));
  return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

// Where the kernel cannot refuse them: a descriptor whose close never
// returns is passed along with "WATCHDOG=1". The datagram is no ping; takes
// and the reader go on, the descriptor waits with the closer, counted
// against the user; and the reader and the closer go without waiting for it.
TEST(WatchdogReaderTest, ADescriptorWhoseCloseBlocksHoldsUpNothing) {
  posix_test::LingeringSocket lingering;
  ASSERT_TRUE(lingering.Made());
  auto closer = std::make_shared<DescriptorCloser>();
  auto reader = std::make_unique<WatchdogReader>(closer);
  OpenSocket open;
  int error = 0;
  const std::uint64_t id = reader->Watch(open.fd.Get(), ::getuid(), error);
  ASSERT_NE(id, 0u) << std::strerror(error);
  ScopedFd end = lingering.TakeEnd();
  ASSERT_EQ(open.Send("WATCHDOG=1", end.Get()), 0);
  end.Reset();  // the datagram's copy is now the last
  ASSERT_EQ(open.Send("WATCHDOG=1"), 0);
  WatchdogReader::Heard heard;
  ASSERT_TRUE(Returns([&] {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (heard.empty() && Clock::now() < deadline) heard = reader->Take(id);
  })) << "a take waited for the close";
  EXPECT_EQ(heard, (WatchdogReader::Heard{{::getpid(), 1}}));
  EXPECT_EQ(closer->Pending(::getuid()), 1u);
  ASSERT_EQ(open.Send("WATCHDOG=1"), 0);
  EXPECT_TRUE(Returns([&] {
    reader->Forget(id, ScopedFd());
    reader.reset();
    closer.reset();
  })) << "the reader or the closer waited for the close as they went";
}

// While one user's descriptors pile up with the closer, that user's
// sockets are not read, even a datagram of the most descriptors one can
// carry is taken whole (none left to the kernel to close); once they are
// closed, a later take reads on.
TEST(WatchdogReaderTest, AUserWithTooManyDescriptorsPendingIsNotReadUntilTheyClose) {
  posix_test::LingeringSocket lingering;
  ASSERT_TRUE(lingering.Made());
  auto closer = std::make_shared<DescriptorCloser>();
  WatchdogReader reader(closer);
  OpenSocket open;
  int error = 0;
  const std::uint64_t id = reader.Watch(open.fd.Get(), ::getuid(), error);
  ASSERT_NE(id, 0u) << std::strerror(error);
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  const ScopedFd readEnd(pipe[0]), writeEnd(pipe[1]);
  ScopedFd end = lingering.TakeEnd();
  ASSERT_EQ(open.Send("FDSTORE=1", end.Get()), 0);
  end.Reset();
  ASSERT_EQ(open.Send("FDSTORE=1", readEnd.Get(), platform::posix::kMostPassedDescriptors), 0);
  ASSERT_EQ(open.Send("WATCHDOG=1"), 0);
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (closer->Pending(::getuid()) < 1 + platform::posix::kMostPassedDescriptors && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(closer->Pending(::getuid()), 1 + platform::posix::kMostPassedDescriptors);
  EXPECT_TRUE(reader.Take(id).empty()) << "the ping waits while the user has too many pending";
  lingering.LetGo();
  WatchdogReader::Heard heard;
  while (heard.empty() && Clock::now() < deadline + std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    heard = reader.Take(id);
  }
  EXPECT_EQ(heard, (WatchdogReader::Heard{{::getpid(), 1}}));
  reader.Forget(id, ScopedFd());
}

// Each socket the service binds, also one bound again after a restart,
// refuses descriptors at the sender's sendmsg; pings still count.
TEST(WatchdogReaderTest, TheServicesSocketsRefusePassedDescriptors) {
  if (!posix_test::KernelRefusesPassedDescriptors()) GTEST_SKIP() << "the kernel has no SO_PASSRIGHTS";
  Sockets s;
  auto made = s.Make();
  ASSERT_TRUE(made);
  const std::string name = made->Name();
  const uid_t uid = posix_test::LaunchUid();
  made.reset();
  int error = 0;
  auto again = WatchdogSocket::BindAgain(s.run.File("watchdog"), name, uid, GroupOf(uid), s.reader, error);
  ASSERT_TRUE(again) << std::strerror(error);
  for (WatchdogSocket* socket : {s.Make().release(), again.release()}) {
    const std::unique_ptr<WatchdogSocket> owned(socket);
    ASSERT_TRUE(owned);
    const ScopedFd sender(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    EXPECT_EQ(posix_test::SendWithDescriptors(sender.Get(), owned->Path(), "WATCHDOG=1", sender.Get(), 1), EPERM);
    Sender pinging(owned->Path(), 2);
    ASSERT_TRUE(pinging.Finishes());
    EXPECT_EQ(PingsUntil(*owned, pinging.Pid(), 2), 2u);
  }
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
