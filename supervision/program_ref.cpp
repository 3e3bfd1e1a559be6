/*
 * Derives all that later checks and launches need from the command line once, and resolves the
 * program file on demand through the file bindings.
 */
#include "program_ref.h"

namespace supervision {

ProgramRef ParseProgram(const std::string& commandLine, const CommandLineRules& rules) {
  ProgramRef ref;
  ref.commandLine = commandLine;
  ref.token = rules.ProgramToken(commandLine);
  const std::string directory = rules.CutDirectory(ref.token);
  ref.hasDirectory = !directory.empty();
  if (ref.hasDirectory) ref.workingDirectory = directory;
  ref.matchName = rules.MatchName(ref.token);
  ref.candidates = rules.ProgramCandidates(commandLine);
  ref.argumentWords = rules.ArgumentWords(commandLine);
  // ProcessIndex looks these keys up among process names folded by its own rules, so both must use
  // the same NameKey or nothing matches.
  ref.commandLineKey = rules.NameKey(ref.commandLine);
  ref.matchKey = rules.NameKey(ref.matchName);
  return ref;
}

bool KnownByFileName(const ProgramRef& program) { return !program.token.empty() && !program.hasDirectory; }

platform::ResolvedProgram ResolveProgramFile(const ProgramRef& program, platform::ProgramFiles& files) {
  platform::ResolvedProgram resolved = files.Resolve(program.candidates);
  // With a single candidate the first answer already speaks for the whole line, so no second look
  // is needed.
  if (resolved.exists || !NeedsApplicationName(program)) return resolved;
  platform::ResolvedProgram longest = files.Resolve({program.candidates.front()});
  if (longest.path.empty()) longest.path = program.candidates.front();
  return longest;
}

bool NeedsApplicationName(const ProgramRef& program) { return program.candidates.size() > 1; }

}  // namespace supervision
