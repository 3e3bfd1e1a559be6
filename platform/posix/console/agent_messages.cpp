/*
 * Turns questions and answers into newline-ended text and reads such text back. The writers cut
 * long lists at the count limits. Both readers take one path: Lines checks the size and the final
 * newline, Split cuts a line at single spaces, and Number or Positive reads each numeric field.
 * Whatever does not fit makes the reader return nullopt, so a caller never gets a half-filled
 * message.
 */
#include "platform/posix/console/agent_messages.h"

#include <algorithm>
#include <limits>
#include <set>

namespace platform::posix {
namespace {

// The parts of `text` between `separator`s; an empty part stays (and is
// refused by the number reader).
std::vector<std::string_view> Split(std::string_view text, char separator) {
  // Even an empty text gives one part, so the parsers may use lines->front() and lines->size() - 1
  // without a test. The parts are views into the caller's text and last only as long as it does.
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t cut = text.find(separator);
    parts.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    text.remove_prefix(cut + 1);
  }
}

// A decimal number of at most 32 bits: no sign, no leading zero.
std::optional<std::uint32_t> Number(std::string_view word) {
  // Ten digits are enough for 4294967295, and the cap keeps the 64-bit sum from overflowing.
  // 4294967296 passes here and is refused by the range check at the end.
  if (word.empty() || word.size() > 10 || (word.size() > 1 && word[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// For pids and window ids; a sequence is read with Number instead, so sequence 0 is valid.
std::optional<std::uint32_t> Positive(std::string_view word) {
  std::optional<std::uint32_t> value = Number(word);
  return value && *value != 0 ? value : std::nullopt;
}

// The lines of a text that ends with a newline, without their newlines;
// nullopt for a text that is too long or has no final newline.
std::optional<std::vector<std::string_view>> Lines(std::string_view text) {
  if (text.size() > kAgentMessageMax || text.empty() || text.back() != '\n') return std::nullopt;
  // Left in place, the final newline would make Split return an extra empty line, and "ask 1\n"
  // would count as two.
  text.remove_suffix(1);
  return Split(text, '\n');
}

}  // namespace

std::string QuestionText(const AgentQuestion& question) {
  std::string text = "ask " + std::to_string(question.sequence);
  // The cap also bounds the bytes: 4096 pids of at most 11 characters and a head of at most 15
  // make 45071, below kAgentMessageMax.
  const std::size_t count = std::min(question.pids.size(), kAgentMaxPids);
  for (std::size_t i = 0; i < count; ++i) text.append(" ").append(std::to_string(question.pids[i]));
  return text.append("\n");
}

std::string AnswerText(const AgentAnswer& answer) {
  std::string text = "answer " + std::to_string(answer.sequence) + "\n";
  // A window line takes at most 24 bytes, so 2048 of them and an 18-byte head make 49170, again
  // below kAgentMessageMax.
  const std::size_t count = std::min(answer.windows.size(), kAgentMaxWindows);
  for (std::size_t i = 0; i < count; ++i) {
    const WindowAnswer& window = answer.windows[i];
    text.append(std::to_string(window.window)).append(" ").append(std::to_string(window.pid));
    text.append(window.answering ? " 1\n" : " 0\n");
  }
  return text;
}

std::optional<AgentQuestion> ParseQuestion(std::string_view text) {
  std::optional<std::vector<std::string_view>> lines = Lines(text);
  if (!lines || lines->size() != 1) return std::nullopt;
  const std::vector<std::string_view> words = Split(lines->front(), ' ');
  // The size is tested first because words.size() - 2 would wrap for a single word. "ask 7"
  // without pids is valid; a trailing space leaves an empty word, which Positive refuses.
  if (words.size() < 2 || words[0] != "ask" || words.size() - 2 > kAgentMaxPids) return std::nullopt;
  AgentQuestion question;
  std::optional<std::uint32_t> sequence = Number(words[1]);
  if (!sequence) return std::nullopt;
  question.sequence = *sequence;
  for (std::size_t i = 2; i < words.size(); ++i) {
    std::optional<std::uint32_t> pid = Positive(words[i]);
    if (!pid) return std::nullopt;
    question.pids.push_back(*pid);
  }
  return question;
}

std::optional<AgentAnswer> ParseAnswer(std::string_view text) {
  std::optional<std::vector<std::string_view>> lines = Lines(text);
  // The head line is not counted as a window, so "answer 7\n" alone is a valid answer with none.
  if (!lines || lines->size() - 1 > kAgentMaxWindows) return std::nullopt;
  const std::vector<std::string_view> head = Split(lines->front(), ' ');
  std::optional<std::uint32_t> sequence = head.size() == 2 && head[0] == "answer" ? Number(head[1]) : std::nullopt;
  if (!sequence) return std::nullopt;
  AgentAnswer answer;
  answer.sequence = *sequence;
  std::set<std::uint32_t> seen;
  for (std::size_t i = 1; i < lines->size(); ++i) {
    const std::vector<std::string_view> words = Split((*lines)[i], ' ');
    if (words.size() != 3) return std::nullopt;
    std::optional<std::uint32_t> window = Positive(words[0]);
    std::optional<std::uint32_t> pid = Positive(words[1]);
    if (!window || !pid || (words[2] != "0" && words[2] != "1")) return std::nullopt;
    // Only window ids must differ; several windows may name the same pid.
    if (!seen.insert(*window).second) return std::nullopt;
    answer.windows.push_back({*window, *pid, words[2] == "1"});
  }
  return answer;
}

}  // namespace platform::posix
