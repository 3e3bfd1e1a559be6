// The service's end of the channel with vessik-agent takes a packet only
// from the process it started, running as the user it started it as, and
// never waits: also not for a descriptor the agent's user passes along,
// whose close may never return.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/posix/base/passed_descriptors.h"
#include "platform/posix/console/agent_channel.h"
#include "posix/lingering_socket.h"

namespace {

using platform::posix::AgentChannel;
using platform::posix::DescriptorCloser;
using platform::posix::PassedDescriptors;
using platform::posix::ScopedFd;

enum class Sender { ThisProcess, AChildProcess };

struct ChannelCase {
  const char* name;
  Sender sender;
  bool expectedPidIsSender;
  bool expectedUidIsSender;
  std::size_t length;
  AgentChannel::Read expected;
};

void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kMax = 100;

// Sends `length` bytes on `fd`, from this process or from a child that ends
// after; the sender's pid.
pid_t Send(int fd, Sender sender, std::size_t length) {
  const std::string packet(length, 'x');
  if (sender == Sender::ThisProcess) {
    EXPECT_EQ(::send(fd, packet.data(), packet.size(), 0), static_cast<ssize_t>(length));
    return ::getpid();
  }
  const pid_t child = ::fork();
  if (child == 0) ::_exit(::send(fd, packet.data(), packet.size(), 0) == static_cast<ssize_t>(length) ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  return child;
}

class AgentChannelTest : public testing::TestWithParam<ChannelCase> {};

TEST_P(AgentChannelTest, TakesOnlyThePacketsOfItsAgent) {
  const ChannelCase& c = GetParam();
  ScopedFd agentEnd;
  AgentChannel channel = AgentChannel::Open(agentEnd, ::getuid(), std::make_shared<platform::posix::DescriptorCloser>());
  ASSERT_TRUE(channel.IsOpen());
  ASSERT_TRUE(agentEnd);
  const pid_t sender = Send(agentEnd.Get(), c.sender, c.length);
  const pid_t expectedPid = c.expectedPidIsSender ? sender : sender + 100000;
  const uid_t expectedUid = c.expectedUidIsSender ? ::getuid() : ::getuid() + 1;
  std::string text;
  EXPECT_EQ(channel.Receive(expectedPid, expectedUid, kMax, text), c.expected);
  if (c.expected == AgentChannel::Read::Packet) {
    EXPECT_EQ(text, std::string(c.length, 'x'));
  }
  // Whatever was refused is gone: nothing waits after it.
  EXPECT_EQ(channel.Receive(expectedPid, expectedUid, kMax, text), AgentChannel::Read::Nothing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentChannelTest,
    testing::Values(ChannelCase{"ItsAgent", Sender::ThisProcess, true, true, 10, AgentChannel::Read::Packet},
                    ChannelCase{"ItsAgentAtTheLimit", Sender::ThisProcess, true, true, kMax, AgentChannel::Read::Packet},
                    ChannelCase{"AnotherProcess", Sender::ThisProcess, false, true, 10, AgentChannel::Read::Nothing},
                    ChannelCase{"AnotherUser", Sender::ThisProcess, true, false, 10, AgentChannel::Read::Nothing},
                    ChannelCase{"AChildOfTheAgent", Sender::AChildProcess, false, true, 10, AgentChannel::Read::Nothing},
                    ChannelCase{"TooLong", Sender::ThisProcess, true, true, kMax + 1, AgentChannel::Read::Nothing}),
    [](const testing::TestParamInfo<ChannelCase>& c) { return std::string(c.param.name); });

TEST(AgentChannelTest, AClosedAgentEndReadsAsClosedAndSendingFailsWithoutWaiting) {
  ScopedFd agentEnd;
  AgentChannel channel = AgentChannel::Open(agentEnd, ::getuid(), std::make_shared<platform::posix::DescriptorCloser>());
  ASSERT_TRUE(channel.IsOpen());
  std::string text;
  EXPECT_EQ(channel.Receive(::getpid(), ::getuid(), kMax, text), AgentChannel::Read::Nothing);
  EXPECT_TRUE(channel.Send("ask 1\n"));
  agentEnd.Reset();
  EXPECT_EQ(channel.Receive(::getpid(), ::getuid(), kMax, text), AgentChannel::Read::Closed);
  EXPECT_FALSE(channel.Send("ask 2\n"));
}

TEST(AgentChannelTest, SendingToAnAgentThatDoesNotReadFailsWithoutWaiting) {
  ScopedFd agentEnd;
  AgentChannel channel = AgentChannel::Open(agentEnd, ::getuid(), std::make_shared<platform::posix::DescriptorCloser>());
  ASSERT_TRUE(channel.IsOpen());
  const std::string packet(4096, 'q');
  int sent = 0;
  while (sent < 100000 && channel.Send(packet)) ++sent;
  EXPECT_LT(sent, 100000) << "the buffer fills and Send says so instead of waiting";
}

TEST(AgentChannelTest, TheAgentsEndIsLeftOpenAcrossNoExec) {
  ScopedFd agentEnd;
  AgentChannel channel = AgentChannel::Open(agentEnd, ::getuid(), std::make_shared<platform::posix::DescriptorCloser>());
  ASSERT_TRUE(agentEnd);
  EXPECT_NE(::fcntl(agentEnd.Get(), F_GETFD) & FD_CLOEXEC, 0) << "launches hand it over on purpose, nothing else gets it";
}

TEST(AgentChannelTest, TheServicesEndRefusesPassedDescriptors) {
  if (!posix_test::KernelRefusesPassedDescriptors()) GTEST_SKIP() << "the kernel has no SO_PASSRIGHTS";
  ScopedFd agentEnd;
  AgentChannel channel = AgentChannel::Open(agentEnd, ::getuid(), std::make_shared<DescriptorCloser>());
  ASSERT_TRUE(channel.IsOpen());
  EXPECT_EQ(posix_test::SendWithDescriptors(agentEnd.Get(), "", "answer", agentEnd.Get(), 1), EPERM);
  ASSERT_EQ(::send(agentEnd.Get(), "answer", 6, 0), 6);
  std::string text;
  EXPECT_EQ(channel.Receive(::getpid(), ::getuid(), kMax, text), AgentChannel::Read::Packet);
  EXPECT_EQ(text, "answer");
}

// True once `work` has returned within a generous while.
template <typename Work>
bool Returns(Work work) {
  auto done = std::async(std::launch::async, std::move(work));
  return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

// Waits a generous while for the closer to have `count` of this user's
// descriptors pending.
bool PendingReaches(const DescriptorCloser& closer, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (closer.Pending(::getuid()) != count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return closer.Pending(::getuid()) == count;
}

// Where the kernel cannot refuse them: the agent's user passes a descriptor
// whose close never returns, then the most one packet carries. Both packets
// are dropped and every descriptor goes to the closer (none left to the
// kernel to close in the reading thread); the user, over the bound, is not
// read until they are closed, then its agent's answer is taken. A channel
// and closer that go while a close is stuck do not wait for it.
TEST(AgentChannelTest, PassedDescriptorsGoToTheCloserAndNeverHoldTheCheck) {
  posix_test::LingeringSocket first, second;
  ASSERT_TRUE(first.Made() && second.Made());
  auto closer = std::make_shared<DescriptorCloser>();
  ScopedFd agentEnd;
  AgentChannel channel = AgentChannel::Open(agentEnd, ::getuid(), closer, PassedDescriptors::Received);
  ASSERT_TRUE(channel.IsOpen());
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  const ScopedFd readEnd(pipe[0]), writeEnd(pipe[1]);
  {
    const ScopedFd lingering = first.TakeEnd();
    ASSERT_EQ(posix_test::SendWithDescriptors(agentEnd.Get(), "", "answer 1", lingering.Get(), 1), 0);
  }
  ASSERT_EQ(posix_test::SendWithDescriptors(agentEnd.Get(), "", "answer 1", readEnd.Get(),
                                            platform::posix::kMostPassedDescriptors), 0);
  ASSERT_EQ(::send(agentEnd.Get(), "answer 2", 8, 0), 8);
  std::string text;
  AgentChannel::Read read = AgentChannel::Read::Packet;
  ASSERT_TRUE(Returns([&] { read = channel.Receive(::getpid(), ::getuid(), kMax, text); }));
  EXPECT_EQ(read, AgentChannel::Read::Nothing) << "a packet with descriptors is never an answer";
  EXPECT_TRUE(PendingReaches(*closer, 1 + platform::posix::kMostPassedDescriptors));
  EXPECT_EQ(channel.Receive(::getpid(), ::getuid(), kMax, text), AgentChannel::Read::Nothing)
      << "not read while the user has too many pending";
  first.LetGo();
  EXPECT_TRUE(PendingReaches(*closer, 0));
  EXPECT_EQ(channel.Receive(::getpid(), ::getuid(), kMax, text), AgentChannel::Read::Packet);
  EXPECT_EQ(text, "answer 2");
  {
    const ScopedFd lingering = second.TakeEnd();
    ASSERT_EQ(posix_test::SendWithDescriptors(agentEnd.Get(), "", "answer 3", lingering.Get(), 1), 0);
  }
  EXPECT_EQ(channel.Receive(::getpid(), ::getuid(), kMax, text), AgentChannel::Read::Nothing);
  EXPECT_TRUE(PendingReaches(*closer, 1));
  EXPECT_TRUE(Returns([&] {
    channel = AgentChannel();
    closer.reset();
  })) << "the channel or the closer waited for the close as they went";
}

}  // namespace
