/*
 * Takes configured command lines and paths apart in the Windows and the POSIX way, working on the
 * text alone without asking the file system. ProgramToken finds the program, and ProgramCandidates
 * builds on it to list the files that may be meant. On Windows, the directory and file name cuts
 * both rest on LastSeparator, so they agree on where a name begins even in double-byte text.
 */
#include "command_line_rules.h"

#include <vector>

#include "platform/shell_words.h"
#include "platform/text.h"

namespace supervision {
namespace {

constexpr std::string::size_type npos = std::string::npos;

bool IsWindowsSeparator(char c) { return c == '\\' || c == ':'; }

}  // namespace

// A quoted token ends at the next quote, or at the end of the line when none follows: "C:\My
// App\a.exe" -x gives C:\My App\a.exe. Empty or blank input gives an empty token.
std::string WindowsCommandLineRules::ProgramToken(const std::string& commandLine) const {
  const std::string::size_type start = commandLine.find_first_not_of(" \t");
  if (start == npos) return std::string();
  if (commandLine[start] == '"') {
    const std::string::size_type close = commandLine.find('"', start + 1);
    return commandLine.substr(start + 1, close == npos ? npos : close - start - 1);
  }
  const std::string::size_type end = commandLine.find_first_of(" \t", start);
  return commandLine.substr(start, end == npos ? npos : end - start);
}

// Only the file name is searched for a dot, so a dotted folder does not count as an extension:
// C:\v1.2\tool becomes C:\v1.2\tool.exe.
std::string WindowsCommandLineRules::MatchName(const std::string& token) const {
  if (token.empty() || FileNamePart(token).find('.') != npos) return token;
  return token + ".exe";
}

// The last separator that is not the second half of a double-byte character.
std::string::size_type WindowsCommandLineRules::LastSeparator(const std::string& text) const {
  std::string::size_type last = npos;
  // The scan must run forward from the start: a trail byte can have the value of a backslash, and
  // only the byte before it tells them apart. A lead byte at the very end has no partner and is
  // tested as an ordinary character.
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    if (codePage_.IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      ++i;  // the trail byte is never a separator
    } else if (IsWindowsSeparator(text[i])) {
      last = i;
    }
  }
  return last;
}

std::string WindowsCommandLineRules::CutDirectory(const std::string& token) const {
  const std::string::size_type last = LastSeparator(token);
  if (last == npos) return std::string();
  std::string directory = token.substr(0, last + 1);
  // A backslash ending a drive root ("C:\") or a UNC or root prefix stays:
  // the byte before it is then a separator itself (not a trail byte).
  if (token[last] == '\\' && last > 0 && LastSeparator(token.substr(0, last)) != last - 1) {
    directory.pop_back();
  }
  return directory;
}

std::string WindowsCommandLineRules::FileNamePart(const std::string& name) const {
  const std::string::size_type last = LastSeparator(name);
  return last == npos ? name : name.substr(last + 1);
}

// For C:\My App\a.exe -x the candidates are the whole line, then C:\My App\a.exe, then C:\My.exe.
// A quoted program leaves no doubt and gives just one.
std::vector<std::string> WindowsCommandLineRules::ProgramCandidates(
    const std::string& commandLine) const {
  const std::string token = ProgramToken(commandLine);
  if (token.empty() || CutDirectory(token).empty()) return {};
  const std::string::size_type start = commandLine.find_first_not_of(" \t");
  if (commandLine[start] == '"') return {MatchName(token)};
  const std::string::size_type end = commandLine.find_last_not_of(" \t");
  const std::string line = commandLine.substr(start, end - start + 1);
  std::vector<std::string> candidates{MatchName(line)};
  for (std::string::size_type blank = line.find_last_of(" \t"); blank != npos && blank > 0;
       blank = line.find_last_of(" \t", blank - 1)) {
    const std::string::size_type cut = line.find_last_not_of(" \t", blank);
    if (cut == npos) break;
    candidates.push_back(MatchName(line.substr(0, cut + 1)));
    // Moves to the first blank of the run, so that several blanks in a row yield one candidate and
    // not the same prefix again.
    blank = cut + 1;
  }
  return candidates;
}

std::string WindowsCommandLineRules::NameKey(const std::string& name) const {
  return codePage_.NameKey(name);
}

std::string PosixCommandLineRules::ProgramToken(const std::string& commandLine) const {
  const auto words = platform::SplitShellWords(commandLine);
  if (words) return words->empty() ? std::string() : words->front();
  // Unbalanced quotes: the launch will fail; match on the first blank-separated word.
  const std::string::size_type start = commandLine.find_first_not_of(" \t\n");
  if (start == npos) return std::string();
  // Without a later blank the count is npos less start, still past the end, and substr stops at
  // the end of the text.
  return commandLine.substr(start, commandLine.find_first_of(" \t\n", start) - start);
}

std::string PosixCommandLineRules::MatchName(const std::string& token) const { return token; }

// The slash is dropped except for the root: /usr/bin/x gives /usr/bin, and /x gives /.
std::string PosixCommandLineRules::CutDirectory(const std::string& token) const {
  const std::string::size_type last = token.rfind('/');
  if (last == npos) return std::string();
  return last == 0 ? std::string("/") : token.substr(0, last);
}

std::string PosixCommandLineRules::FileNamePart(const std::string& name) const {
  return platform::FileNameAfter(name, "/");
}

std::vector<std::string> PosixCommandLineRules::ProgramCandidates(
    const std::string& commandLine) const {
  const std::string token = ProgramToken(commandLine);
  if (token.empty()) return {};
  return {token};
}

std::vector<std::string> PosixCommandLineRules::ArgumentWords(const std::string& commandLine) const {
  return platform::SplitShellWords(commandLine).value_or(std::vector<std::string>{});
}

std::string PosixCommandLineRules::NameKey(const std::string& name) const {
  return platform::AsciiLower(name);
}

}  // namespace supervision
