/*
 * Runs the agent's loop between two descriptors, the service's socket and the X connection. Each
 * pass hands the ping answers that came in to the ledger, flushes queued requests and checks the
 * connection before it blocks in poll. A question that parses leads to a window search, the
 * ledger's judgement, the pings it asks for and one reply with the question's sequence number. The
 * ledger lives across questions, so a ping sent in one round is judged in a later one.
 */
#include "agent/linux/agent_loop.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "agent/linux/ping_ledger.h"
#include "agent/linux/x11_display.h"
#include "agent/linux/xcb_library.h"
#include "platform/posix/console/agent_messages.h"

namespace x11_agent {
namespace {

using platform::posix::AgentAnswer;
using platform::posix::AgentQuestion;

// What the agent says goes to its standard error: the service hands it the
// journal.
ExitCode Say(ExitCode code, const char* what) {
  std::fprintf(stderr, "vessik-agent: %s\n", what);
  return code;
}

bool IsSeqpacketSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

enum class Heard { Question, Nothing, Closed };

// One packet from the service; a packet too long to be a question is
// dropped whole.
Heard Receive(int fd, std::vector<char>& buffer, std::string& text) {
  iovec part{buffer.data(), buffer.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  // recvmsg reports in msg_flags that a packet was cut short, which a plain read would hide. No
  // control buffer is given, so a packet carrying descriptors is flagged MSG_CTRUNC and dropped
  // too.
  const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (got == 0) return Heard::Closed;
  if (got < 0) return errno == EAGAIN || errno == EINTR ? Heard::Nothing : Heard::Closed;
  if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) return Heard::Nothing;
  text.assign(buffer.data(), static_cast<std::size_t>(got));
  return Heard::Question;
}

void Answer(int fd, const AgentAnswer& answer) {
  const std::string text = platform::posix::AnswerText(answer);
  // A service that does not read now gets the next answer instead.
  static_cast<void>(::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL));
}

void NoteAnswers(X11Display& display, PingLedger& ledger) {
  for (const PingAnswer& answer : display.TakeAnswers()) ledger.Answered(answer.window, answer.timestamp);
}

void Ask(int fd, const AgentQuestion& question, X11Display& display, PingLedger& ledger) {
  const std::vector<PingableWindow> found = display.FindWindows(question.pids);
  // Answers that came in while the windows were looked up count first.
  NoteAnswers(display, ledger);
  // A ping sent at 0 s leaves its window answering at 4 s and not answering at 5 s. A window with
  // no ping out is reported as answering and gets one now.
  Round round = ledger.Judge(found, Clock::now());
  for (const Ping& ping : round.pings) display.SendPing(ping);
  display.Flush();
  Answer(fd, {question.sequence, std::move(round.answers)});
}

}  // namespace

ExitCode RunAgent(int channelFd) {
  if (!IsSeqpacketSocket(channelFd)) return Say(kNoChannel, "no channel from the service on descriptor 3");
  XcbLibrary xcb;
  if (!xcb.Loaded()) return Say(kNoLibrary, "libxcb.so.1 cannot be loaded");
  X11Display display(xcb);
  if (!display.Connected()) return Say(kNoDisplay, "the X display cannot be reached");
  PingLedger ledger;
  std::vector<char> buffer(platform::posix::kAgentMessageMax);
  std::string text;
  for (;;) {
    // While it waits for replies libxcb may read events into its own queue, where poll cannot see
    // them, so the queue is emptied before each wait.
    NoteAnswers(display, ledger);
    display.Flush();
    if (!display.Connected()) return Say(kDisplayLost, "the connection to the X display broke");
    pollfd watched[2] = {{channelFd, POLLIN, 0}, {display.Fd(), POLLIN, 0}};
    // An interrupted wait leaves revents at the zeros set above, so the loop goes round again.
    if (::poll(watched, 2, -1) < 0 && errno != EINTR) return Say(kServiceWentAway, "poll failed");
    if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    switch (Receive(channelFd, buffer, text)) {
      case Heard::Closed: return kServiceWentAway;
      case Heard::Nothing: break;
      case Heard::Question:
        // Text that does not parse gets no reply, and the agent keeps running.
        if (std::optional<AgentQuestion> question = platform::posix::ParseQuestion(text)) {
          Ask(channelFd, *question, display, ledger);
        }
        break;
    }
  }
}

}  // namespace x11_agent
