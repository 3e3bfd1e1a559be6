// The program token and working directory of a configured command line, for
// Windows paths (with and without a double-byte code page) and POSIX paths:
// the directory is a prefix of the token that leaves no separator behind
// it, and the token is what each platform reads as its first word.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/shell_words.h"
#include "supervision/command_line_rules.h"
#include "supervision/program_ref.h"
#include "tests/unit/fakes/test_code_pages.h"

namespace {

using supervision::CommandLineRules;
using supervision::ParseProgram;
using supervision::ProgramRef;

const fakes::Cp1252CodePage kSingleByte;
const fakes::Cp932CodePage kCp932;

// Holds its rules by reference, so the rule objects must outlive it; the constants below have
// static lifetime.
struct Style {
  const CommandLineRules& rules;
  bool windows;
  bool doubleByte;
};

// Order matters: objects in one file are initialised from top to bottom, so the code pages exist
// before the rules that take them, and the rules before the table.
const supervision::WindowsCommandLineRules kWindows(kSingleByte);
const supervision::WindowsCommandLineRules kWindowsCp932(kCp932);
const supervision::PosixCommandLineRules kPosix;
const Style kStyles[] = {{kWindows, true, false}, {kWindowsCp932, true, true}, {kPosix, false, false}};

bool HasSeparator(const std::string& text, const Style& style) {
  // A colon counts on Windows, so "C:a" has a separator; a forward slash there does not.
  return text.find_first_of(style.windows ? "\\:" : "/") != std::string::npos;
}

bool IsSeparator(char c, const Style& style) {
  return style.windows ? (c == '\\' || c == ':') : c == '/';
}

// Takes any text, not just a parsed token: the entry point also passes the whole command line.
void CheckDirectory(const std::string& token, const Style& style) {
  const std::string directory = style.rules.CutDirectory(token);
  fuzz::Require(token.starts_with(directory), "the directory is a prefix of the token");
  if (!HasSeparator(token, style)) fuzz::Require(directory.empty(), "no separator, no directory");
  if (style.doubleByte) return;  // trail bytes may look like separators
  // True when exactly one side holds, so the directory is empty just when there is no separator.
  // For POSIX "/a" it must therefore be "/", not empty.
  fuzz::Require(directory.empty() != HasSeparator(token, style), "a separator gives a directory");
  std::string rest = token.substr(directory.size());
  // Drops one separator at most. For "a/b" cut to "a", the rest "/b" becomes "b"; for "a//b" cut
  // to "a", "/b" would remain and fail the next check.
  if (!rest.empty() && IsSeparator(rest.front(), style)) rest.erase(0, 1);
  fuzz::Require(!HasSeparator(rest, style), "the directory ends at the last separator");
  const std::string fileName = style.rules.FileNamePart(token);
  fuzz::Require(token.ends_with(fileName) && !HasSeparator(fileName, style),
                "the file name follows the last separator");
}

void CheckToken(const std::string& commandLine, const ProgramRef& ref, const Style& style) {
  if (style.windows) {
    fuzz::Require(commandLine.find(ref.token) != std::string::npos, "the token is in the line");
    fuzz::Require(ref.matchName == ref.token || ref.matchName == ref.token + ".exe",
                  "the match name is the token, with .exe at most");
    return;
  }
  fuzz::Require(ref.matchName == ref.token, "POSIX matches the token as it is");
  // When the line does not split, or holds no words, there is no first word to compare and the
  // token goes unchecked here.
  auto words = platform::SplitShellWords(commandLine);
  if (words && !words->empty()) fuzz::Require(ref.token == words->front(), "the first word");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the platform and the rest is the command line: 4 % 3 = 1 takes the code
  // page 932 rules. A one-byte input tests the empty line.
  const Style& style = kStyles[data[0] % 3];
  const std::string commandLine(reinterpret_cast<const char*>(data) + 1, size - 1);
  const ProgramRef ref = ParseProgram(commandLine, style.rules);
  fuzz::Require(ref.commandLine == commandLine, "the command line is kept whole");
  fuzz::Require(ref.hasDirectory == ref.workingDirectory.has_value(), "a directory, or none");
  // Together with the check above, a missing directory must mean that the cut gives an empty text.
  fuzz::Require(ref.workingDirectory.value_or("") == style.rules.CutDirectory(ref.token),
                "the working directory is cut from the token");
  fuzz::Require(ref.matchKey == style.rules.NameKey(ref.matchName), "the key is folded once");
  CheckToken(commandLine, ref, style);
  CheckDirectory(ref.token, style);
  CheckDirectory(commandLine, style);
  return 0;
}
