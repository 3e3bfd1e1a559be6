/*
 * Pairs numbered questions with the answers that come back over a byte stream. Ask queues what it
 * asked, Received checks each whole line against the front of that queue and keeps the newest
 * answer, and TakeReport hands that answer out once. A broken conversation stays broken.
 */
#include "platform/win32/console/agent_exchange.h"

#include <algorithm>
#include <cstddef>

namespace platform::win32 {

std::optional<std::string> AgentExchange::Ask(const std::vector<std::uint32_t>& pids, std::uint32_t nowMs) {
  if (!MayAsk()) return std::nullopt;
  const std::uint32_t seq = nextSeq_++;
  std::string line = QuestionLine(AgentQuestion{seq, pids});
  // The question names at most kMostAskedPids; those left out are not asked.
  const std::size_t named = std::min(pids.size(), kMostAskedPids);
  unanswered_.push_back({seq, nowMs, std::set<std::uint32_t>(pids.begin(), pids.begin() + static_cast<std::ptrdiff_t>(named))});
  return line;
}

bool AgentExchange::Received(std::string_view bytes) {
  if (broken_) return false;
  lines_.Add(bytes);
  while (const std::optional<std::string> line = lines_.Next()) {
    std::optional<AgentAnswer> answer = ParseAnswer(*line);
    // Answers come in the order of the questions, one each.
    if (!answer || unanswered_.empty() || answer->seq != unanswered_.front().seq) {
      broken_ = true;
      break;
    }
    const std::set<std::uint32_t> asked = std::move(unanswered_.front().pids);
    unanswered_.pop_front();
    std::erase_if(answer->windows, [&asked](const WindowAnswer& window) { return asked.count(window.pid) == 0; });
    newest_ = std::move(answer);
    everAnswered_ = true;
  }
  // Next gives nullopt both for an unfinished line and for an overlong one, so the overlong case
  // is told apart here.
  broken_ = broken_ || lines_.Overlong();
  if (broken_) newest_.reset();
  return !broken_;
}

WindowReport AgentExchange::TakeReport() {
  WindowReport report;
  if (!newest_) return report;
  report.heard = true;
  report.windows = std::move(newest_->windows);
  newest_.reset();
  return report;
}

std::uint32_t AgentExchange::OldestWait(std::uint32_t nowMs) const {
  if (unanswered_.empty()) return 0;
  // Unsigned subtraction survives the clock's wrap: asked at 4294967290 and read at 10 gives 16.
  return nowMs - unanswered_.front().atMs;
}

}  // namespace platform::win32
