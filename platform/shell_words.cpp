/*
 * Turns a command line into words in one pass over its characters, and writes a word so that this
 * pass reads it back as one. The pass carries the word so far, whether a word has begun, and which
 * quote is open.
 */
#include "shell_words.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Inside double quotes a backslash escapes only these.
bool EscapableInDoubleQuotes(char c) {
  return c == '"' || c == '\\' || c == '$' || c == '`' || c == '\n';
}

}  // namespace

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Closes the quote, adds an escaped quote outside it and opens it again: it's becomes
      // 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::optional<std::vector<std::string>> SplitShellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word being empty, so that '' still yields an empty argument.
  bool inWord = false;
  enum class Quote { None, Single, Double } quote = Quote::None;
  for (std::string::size_type i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote == Quote::Single) {
      if (c == '\'') quote = Quote::None; else word += c;
    } else if (quote == Quote::Double) {
      if (c == '"') {
        // The word goes on after its closing quote: a"b c"d is the one word ab cd.
        quote = Quote::None;
      } else if (c == '\\' && i + 1 < line.size() && EscapableInDoubleQuotes(line[i + 1])) {
        if (line[++i] != '\n') word += line[i];
      } else {
        word += c;
      }
    } else if (IsBlank(c)) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      inWord = true;
      if (c == '\'') {
        quote = Quote::Single;
      } else if (c == '"') {
        quote = Quote::Double;
      } else if (c == '\\') {
        if (i + 1 >= line.size()) return std::nullopt;
        if (line[++i] != '\n') word += line[i];
      } else {
        word += c;
      }
    }
  }
  if (quote != Quote::None) return std::nullopt;
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace platform
