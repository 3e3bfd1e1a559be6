// The program token and working directory of a configured command line, for
// Windows paths (with and without a double-byte code page) and POSIX paths:
// the directory is a prefix of the token that leaves no separator behind
// it, and the token is what each platform reads as its first word.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/path_style.h"
#include "platform/shell_words.h"
#include "supervision/program_ref.h"

namespace {

using platform::PathStyle;
using supervision::CutDirectory;
using supervision::FileNamePart;
using supervision::ParseProgram;
using supervision::ProgramRef;

bool NoLeadBytes(unsigned char) { return false; }
// The lead bytes of the Japanese double-byte code page.
bool Cp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

const PathStyle kStyles[] = {{true, &NoLeadBytes}, {true, &Cp932LeadByte}, {false, &NoLeadBytes}};

bool HasSeparator(const std::string& text, const PathStyle& style) {
  return text.find_first_of(style.windows ? "\\:" : "/") != std::string::npos;
}

bool IsSeparator(char c, const PathStyle& style) {
  return style.windows ? (c == '\\' || c == ':') : c == '/';
}

void CheckDirectory(const std::string& token, const PathStyle& style) {
  const std::string directory = CutDirectory(token, style);
  fuzz::Require(token.starts_with(directory), "the directory is a prefix of the token");
  if (!HasSeparator(token, style)) fuzz::Require(directory.empty(), "no separator, no directory");
  if (style.isLeadByte == &Cp932LeadByte) return;  // trail bytes may look like separators
  fuzz::Require(directory.empty() != HasSeparator(token, style), "a separator gives a directory");
  std::string rest = token.substr(directory.size());
  if (!rest.empty() && IsSeparator(rest.front(), style)) rest.erase(0, 1);
  fuzz::Require(!HasSeparator(rest, style), "the directory ends at the last separator");
  const std::string fileName = FileNamePart(token, style);
  fuzz::Require(token.ends_with(fileName) && !HasSeparator(fileName, style),
                "the file name follows the last separator");
}

void CheckToken(const std::string& commandLine, const ProgramRef& ref, const PathStyle& style) {
  if (style.windows) {
    fuzz::Require(commandLine.find(ref.token) != std::string::npos, "the token is in the line");
    fuzz::Require(ref.matchName == ref.token || ref.matchName == ref.token + ".exe",
                  "the match name is the token, with .exe at most");
    return;
  }
  fuzz::Require(ref.matchName == ref.token, "POSIX matches the token as it is");
  auto words = platform::SplitShellWords(commandLine);
  if (words && !words->empty()) fuzz::Require(ref.token == words->front(), "the first word");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const PathStyle& style = kStyles[data[0] % 3];
  const std::string commandLine(reinterpret_cast<const char*>(data) + 1, size - 1);
  const ProgramRef ref = ParseProgram(commandLine, style);
  fuzz::Require(ref.commandLine == commandLine, "the command line is kept whole");
  fuzz::Require(ref.hasDirectory == ref.workingDirectory.has_value(), "a directory, or none");
  fuzz::Require(ref.workingDirectory.value_or("") == CutDirectory(ref.token, style),
                "the working directory is cut from the token");
  CheckToken(commandLine, ref, style);
  CheckDirectory(ref.token, style);
  CheckDirectory(commandLine, style);
  return 0;
}
