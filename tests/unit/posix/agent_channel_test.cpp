// The service's end of the channel with vessik-agent takes a packet only
// from the process it started, running as the user it started it as, and
// never waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/posix/console/agent_channel.h"

namespace {

using platform::posix::AgentChannel;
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
  AgentChannel channel = AgentChannel::Open(agentEnd);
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
  AgentChannel channel = AgentChannel::Open(agentEnd);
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
  AgentChannel channel = AgentChannel::Open(agentEnd);
  ASSERT_TRUE(channel.IsOpen());
  const std::string packet(4096, 'q');
  int sent = 0;
  while (sent < 100000 && channel.Send(packet)) ++sent;
  EXPECT_LT(sent, 100000) << "the buffer fills and Send says so instead of waiting";
}

TEST(AgentChannelTest, TheAgentsEndIsLeftOpenAcrossNoExec) {
  ScopedFd agentEnd;
  AgentChannel channel = AgentChannel::Open(agentEnd);
  ASSERT_TRUE(agentEnd);
  EXPECT_NE(::fcntl(agentEnd.Get(), F_GETFD) & FD_CLOEXEC, 0) << "launches hand it over on purpose, nothing else gets it";
}

}  // namespace
