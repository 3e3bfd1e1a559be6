/*
 * Turns questions and answers into single text lines and back, and cuts a byte stream into such
 * lines. The writers cut their lists off at the protocol's limits, while the parsers refuse a
 * whole line that exceeds them or holds one malformed word, so no half-read message comes out.
 * LineSplitter takes bytes through Add and gives lines without their line end through Next, the
 * form the parsers expect. Once it meets an overlong line it gives nothing more.
 */
#include "platform/win32/console/agent_protocol.h"

#include <limits>

namespace platform::win32 {
namespace {

constexpr std::string_view kAsk = "ask";
constexpr std::string_view kWindows = "windows";
constexpr std::string_view kPipePrefix = "\\\\.\\pipe\\vessik-agent-";

// Digits only, no sign or blank, within `largest`.
std::optional<std::uint64_t> Number(std::string_view text, std::uint64_t largest) {
  // Twenty characters hold the largest 64-bit value, 18446744073709551615; leading zeros count
  // towards them.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so that value cannot wrap. With largest 4294967295 and value
    // 429496729, a digit 5 passes (bound 429496729) and a 6 does not (bound 429496728). largest
    // must be at least 9, or the subtraction itself would wrap.
    if (value > (largest - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::uint32_t> Number32(std::string_view text) {
  const auto value = Number(text, std::numeric_limits<std::uint32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// The line's words, split at single blanks; nullopt for an empty word (a
// doubled, leading or trailing blank).
std::optional<std::vector<std::string_view>> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = line.find(' ', start);
    // The words are views into the line's text and must not outlive it. With no blank left the
    // count is npos, which takes the rest.
    const std::string_view word = line.substr(start, blank == std::string_view::npos ? blank : blank - start);
    if (word.empty()) return std::nullopt;
    words.push_back(word);
    if (blank == std::string_view::npos) return words;
    start = blank + 1;
  }
}

// Reads one window:pid:state word: 131844:4120:a gives window 131844 of process 4120, answering; h
// in place of a gives not answering. A third colon ends up in the state and fails there.
std::optional<WindowAnswer> Window(std::string_view text) {
  const std::size_t first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto window = Number(text.substr(0, first), std::numeric_limits<std::uint64_t>::max());
  const auto pid = Number32(text.substr(first + 1, second - first - 1));
  const std::string_view state = text.substr(second + 1);
  if (!window || !pid || (state != "a" && state != "h")) return std::nullopt;
  return WindowAnswer{*window, *pid, state == "a"};
}

}  // namespace

// Sequence 7 about processes 120 and 4120 gives "ask 7 120 4120" and a line feed.
std::string QuestionLine(const AgentQuestion& question) {
  std::string line(kAsk);
  line.append(" ").append(std::to_string(question.seq));
  const std::size_t count = question.pids.size() < kMostAskedPids ? question.pids.size() : kMostAskedPids;
  for (std::size_t i = 0; i < count; ++i) line.append(" ").append(std::to_string(question.pids[i]));
  return line.append("\n");
}

std::string AnswerLine(const AgentAnswer& answer) {
  std::string line(kWindows);
  line.append(" ").append(std::to_string(answer.seq));
  const std::size_t count =
      answer.windows.size() < kMostAnsweredWindows ? answer.windows.size() : kMostAnsweredWindows;
  for (std::size_t i = 0; i < count; ++i) {
    const WindowAnswer& window = answer.windows[i];
    line.append(" ")
        .append(std::to_string(window.window))
        .append(":")
        .append(std::to_string(window.pid))
        .append(window.answering ? ":a" : ":h");
  }
  return line.append("\n");
}

std::optional<AgentQuestion> ParseQuestion(std::string_view line) {
  if (line.size() > kLongestQuestion) return std::nullopt;
  const auto words = Words(line);
  // The keyword and the number suffice, so a question naming no process is valid. Fewer than two
  // words are refused first, which keeps the subtraction from wrapping.
  if (!words || words->size() < 2 || (*words)[0] != kAsk || words->size() - 2 > kMostAskedPids) return std::nullopt;
  AgentQuestion question;
  const auto seq = Number32((*words)[1]);
  if (!seq) return std::nullopt;
  question.seq = *seq;
  for (std::size_t i = 2; i < words->size(); ++i) {
    const auto pid = Number32((*words)[i]);
    if (!pid) return std::nullopt;
    question.pids.push_back(*pid);
  }
  return question;
}

std::optional<AgentAnswer> ParseAnswer(std::string_view line) {
  if (line.size() > kLongestAnswer) return std::nullopt;
  const auto words = Words(line);
  if (!words || words->size() < 2 || (*words)[0] != kWindows || words->size() - 2 > kMostAnsweredWindows) {
    return std::nullopt;
  }
  AgentAnswer answer;
  const auto seq = Number32((*words)[1]);
  if (!seq) return std::nullopt;
  answer.seq = *seq;
  for (std::size_t i = 2; i < words->size(); ++i) {
    const auto window = Window((*words)[i]);
    if (!window) return std::nullopt;
    answer.windows.push_back(*window);
  }
  return answer;
}

std::string AgentPipeName(const std::string& randomHex) { return std::string(kPipePrefix) + randomHex; }

bool IsAgentPipeName(std::string_view name) {
  // substr clips to a shorter name, which then simply compares unequal.
  if (name.substr(0, kPipePrefix.size()) != kPipePrefix) return false;
  const std::string_view hex = name.substr(kPipePrefix.size());
  if (hex.size() < 8 || hex.size() > 64) return false;
  for (const char c : hex) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void LineSplitter::Add(std::string_view bytes) {
  if (overlong_) return;
  pending_.append(bytes);
  // What waits for its line end never grows much past one line.
  if (pending_.size() > longest_ && pending_.find('\n') > longest_) {
    // Reached when the first line end lies past the limit or is absent, npos being the largest
    // size. Several short lines that only together exceed the limit pass.
    overlong_ = true;
    pending_.clear();
  }
}

std::optional<std::string> LineSplitter::Next() {
  if (overlong_) return std::nullopt;
  const std::size_t end = pending_.find('\n');
  if (end == std::string::npos) return std::nullopt;
  // Add looks only at the first line end, so a long line queued behind a short one is caught here
  // when its turn comes.
  if (end > longest_) {
    overlong_ = true;
    pending_.clear();
    return std::nullopt;
  }
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return line;
}

}  // namespace platform::win32
