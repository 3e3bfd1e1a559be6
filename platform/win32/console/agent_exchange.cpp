#include "platform/win32/console/agent_exchange.h"

namespace platform::win32 {

std::optional<std::string> AgentExchange::Ask(const std::vector<std::uint32_t>& pids, std::uint32_t nowMs) {
  if (broken_ || unanswered_.size() >= kMostUnanswered) return std::nullopt;
  const std::uint32_t seq = nextSeq_++;
  unanswered_.push_back({seq, nowMs});
  return QuestionLine(AgentQuestion{seq, pids});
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
    unanswered_.pop_front();
    newest_ = std::move(answer);
    everAnswered_ = true;
  }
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
  return nowMs - unanswered_.front().atMs;
}

}  // namespace platform::win32
