// The service's side of its conversation with one agent: questions
// numbered and sent once per check, answers matched to them in order, and
// what the probe reports. Questions go on while answers are on their way
// (an agent slower than one check still answers every check), up to a few;
// a report is only ever an answer that arrived since the last one, never
// one read again, and names only processes its question asked about (the
// agent's user could name any). Free of Windows headers, so the native
// tests table it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/console/agent_protocol.h"
#include "platform/window_probe.h"

namespace platform::win32 {

// Questions asked and not yet answered, at most.
inline constexpr std::size_t kMostUnanswered = 3;

class AgentExchange {
 public:
  // The next question's line, about `pids`, asked at `nowMs` (any clock
  // in milliseconds that wraps at 2^32); nullopt while kMostUnanswered are
  // unanswered: the agent is behind, and is not asked more.
  std::optional<std::string> Ask(const std::vector<std::uint32_t>& pids, std::uint32_t nowMs);
  // Ask would make a question now: the conversation is whole and the agent
  // not behind.
  bool MayAsk() const { return !broken_ && unanswered_.size() < kMostUnanswered; }
  // Bytes the agent sent. False once they break the conversation: an
  // overlong line, a line that is no answer, an answer to no question
  // asked or out of turn. Nothing the agent says is believed after that.
  // A window of a process its question did not name is left out.
  bool Received(std::string_view bytes);
  // The newest answer that arrived since the last call, heard; not heard
  // when none did.
  WindowReport TakeReport();
  // How long the oldest unanswered question has waited at `nowMs`; 0 when
  // every question is answered.
  std::uint32_t OldestWait(std::uint32_t nowMs) const;
  // The agent has answered at least once.
  bool EverAnswered() const { return everAnswered_; }

 private:
  struct Asked {
    std::uint32_t seq;
    std::uint32_t atMs;
    std::set<std::uint32_t> pids;  // as the question names them
  };
  std::uint32_t nextSeq_ = 1;
  std::deque<Asked> unanswered_;
  LineSplitter lines_{kLongestAnswer};
  std::optional<AgentAnswer> newest_;
  bool broken_ = false;
  bool everAnswered_ = false;
};

}  // namespace platform::win32
