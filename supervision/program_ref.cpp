#include "program_ref.h"

#include <vector>

#include "platform/shell_words.h"

namespace supervision {
namespace {

constexpr std::string::size_type npos = std::string::npos;

// Marks the bytes that are the second half of a double-byte character.
std::vector<bool> TrailBytes(const std::string& text, const platform::PathStyle& style) {
  std::vector<bool> trail(text.size(), false);
  if (style.isLeadByte == nullptr) return trail;
  for (std::string::size_type i = 0; i + 1 < text.size(); ++i) {
    if (style.isLeadByte(static_cast<unsigned char>(text[i]))) trail[++i] = true;
  }
  return trail;
}

bool IsSeparator(char c, const platform::PathStyle& style) {
  return style.windows ? (c == '\\' || c == ':') : c == '/';
}

std::string::size_type LastSeparator(const std::string& text, const std::vector<bool>& trail,
                                     const platform::PathStyle& style) {
  for (std::string::size_type i = text.size(); i-- > 0;) {
    if (!trail[i] && IsSeparator(text[i], style)) return i;
  }
  return npos;
}

std::string WindowsToken(const std::string& commandLine) {
  std::string::size_type start = commandLine.find_first_not_of(" \t");
  if (start == npos) return std::string();
  if (commandLine[start] == '"') {
    std::string::size_type close = commandLine.find('"', start + 1);
    return commandLine.substr(start + 1, close == npos ? npos : close - start - 1);
  }
  std::string::size_type end = commandLine.find_first_of(" \t", start);
  return commandLine.substr(start, end == npos ? npos : end - start);
}

std::string PosixToken(const std::string& commandLine) {
  auto words = platform::SplitShellWords(commandLine);
  if (words) return words->empty() ? std::string() : words->front();
  // Unbalanced quotes: the launch will fail; match on the first blank-separated word.
  std::string::size_type start = commandLine.find_first_not_of(" \t\n");
  if (start == npos) return std::string();
  return commandLine.substr(start, commandLine.find_first_of(" \t\n", start) - start);
}

}  // namespace

std::string CutDirectory(const std::string& token, const platform::PathStyle& style) {
  const std::vector<bool> trail = TrailBytes(token, style);
  const std::string::size_type last = LastSeparator(token, trail, style);
  if (last == npos) return std::string();
  if (!style.windows) return last == 0 ? std::string("/") : token.substr(0, last);
  std::string directory = token.substr(0, last + 1);
  // A backslash ending a drive root ("C:\") or a UNC or root prefix stays.
  if (token[last] == '\\' && last > 0 &&
      ((token[last - 1] != ':' && token[last - 1] != '\\') || trail[last - 1])) {
    directory.pop_back();
  }
  return directory;
}

std::string FileNamePart(const std::string& name, const platform::PathStyle& style) {
  const std::string::size_type last = LastSeparator(name, TrailBytes(name, style), style);
  return last == npos ? name : name.substr(last + 1);
}

ProgramRef ParseProgram(const std::string& commandLine, const platform::PathStyle& style) {
  ProgramRef ref;
  ref.commandLine = commandLine;
  ref.token = style.windows ? WindowsToken(commandLine) : PosixToken(commandLine);
  const std::string directory = CutDirectory(ref.token, style);
  ref.hasDirectory = !directory.empty();
  if (ref.hasDirectory) ref.workingDirectory = directory;
  ref.matchName = ref.token;
  if (style.windows && !ref.token.empty() &&
      FileNamePart(ref.token, style).find('.') == npos) {
    ref.matchName += ".exe";
  }
  return ref;
}

}  // namespace supervision
