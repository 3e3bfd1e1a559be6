// The shell-style word splitter: words quoted back and split again come out
// the same, and text without quotes or backslashes splits at blanks alone.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/shell_words.h"

namespace {

using Words = std::vector<std::string>;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Each word in single quotes, a quote inside written '\''.
std::string Quoted(const Words& words, char separator) {
  std::string line;
  for (const std::string& word : words) {
    // Even an empty first word has written two quotes by the second round, so the separator is
    // never left out: "" and "a" give '' 'a'.
    if (!line.empty()) line += separator;
    line += '\'';
    for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

// The plain model the splitter is held to: a run of blanks separates once, and blanks at either
// end add no empty word.
Words SplitAtBlanks(const std::string& text) {
  Words words;
  std::string word;
  for (char c : text) {
    if (!IsBlank(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::optional<Words> words = platform::SplitShellWords(line);
  if (line.find_first_of("'\"\\") == std::string::npos) {
    // With no quote or backslash nothing can be left open, so a refusal here is an error. Other
    // lines may be refused, and end below.
    fuzz::Require(words.has_value(), "plain text always splits");
    fuzz::Require(*words == SplitAtBlanks(line), "plain text splits at blanks");
  }
  if (!words) return 0;
  std::size_t characters = 0;
  for (const std::string& word : *words) characters += word.size();
  // Splitting only takes characters away: quotes, backslashes and blanks.
  fuzz::Require(characters <= line.size(), "words are never longer than the line");
  for (char separator : {' ', '\t', '\n'}) {
    // Compares optionals, so a refusal to split the quoted line fails too.
    fuzz::Require(platform::SplitShellWords(Quoted(*words, separator)) == words,
                  "quoted words split back into themselves");
  }
  return 0;
}
