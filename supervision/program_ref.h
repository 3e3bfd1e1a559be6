// Which program a configured command line starts, how a running process is
// recognised as that program, and the directory the program starts in. Made
// once per entry when the watch list loads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_line_rules.h"
#include "platform/program_files.h"

namespace supervision {

struct ProgramRef {
  // The whole command line; a process whose full path equals it is the
  // program (a plain path, even one with blanks in it).
  std::string commandLine;
  // The program token (CommandLineRules::ProgramToken).
  std::string token;
  // The token as a process name (CommandLineRules::MatchName).
  std::string matchName;
  // With a directory the token is matched against full paths, without one
  // against the file-name part of each process name.
  bool hasDirectory = false;
  // Cut from the token; nullopt (the service's own directory) when the token
  // has none.
  std::optional<std::string> workingDirectory;
  // The spellings of the program file to resolve (CommandLineRules::
  // ProgramCandidates); empty when it is known by file name alone.
  std::vector<std::string> candidates;
  // The words a launch runs the program with (CommandLineRules::
  // ArgumentWords); empty where the command line is started whole.
  std::vector<std::string> argumentWords;
  // The name keys of the command line and of the match name, folded once.
  std::string commandLineKey;
  std::string matchKey;
};

ProgramRef ParseProgram(const std::string& commandLine, const CommandLineRules& rules);

// True when any process of the program's file name runs it: the command line
// names a program whose token has no directory.
bool KnownByFileName(const ProgramRef& program);

// The program file the service runs for `program` (its candidates must not
// be empty): the first candidate that exists; when none does, the longest
// spelling (the whole line's) as a full path, never a shorter prefix, so a
// launch of it fails as a missing file and no process counts by its name.
platform::ResolvedProgram ResolveProgramFile(const ProgramRef& program, platform::ProgramFiles& files);

// True when the command line leaves the system to pick the program among
// several spellings (Windows: an unquoted path with blanks); a launch then
// names the resolved file itself.
bool NeedsApplicationName(const ProgramRef& program);

}  // namespace supervision
