// Which program a configured command line starts, how a running process is
// recognised as that program, and the directory the program starts in.
#pragma once

#include <optional>
#include <string>

#include "platform/path_style.h"

namespace supervision {

struct ProgramRef {
  // The whole command line; a process whose full path equals it is the
  // program (a plain path, even one with blanks in it).
  std::string commandLine;
  // The program token: Windows reads the first token as CreateProcess does (a
  // quoted one without its quotes, else up to the first blank); POSIX the
  // first shell word.
  std::string token;
  // The token as a process name: Windows adds ".exe" when the file name has
  // no extension.
  std::string matchName;
  // With a directory the token is matched against full paths, without one
  // against the file-name part of each process name.
  bool hasDirectory = false;
  // Cut from the token; nullopt (the service's own directory) when the token
  // has none.
  std::optional<std::string> workingDirectory;
};

ProgramRef ParseProgram(const std::string& commandLine, const platform::PathStyle& style);

// The directory part of a program token, by the platform's rules; empty when
// the token has no directory. Windows keeps drive roots ("C:\", "C:"), a lone
// "\" and UNC prefixes whole, and never takes the trail byte of a double-byte
// character for a separator.
std::string CutDirectory(const std::string& token, const platform::PathStyle& style);

// What follows the last directory separator of a process name.
std::string FileNamePart(const std::string& name, const platform::PathStyle& style);

}  // namespace supervision
