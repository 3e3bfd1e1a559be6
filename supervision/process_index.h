// The process names of one tick folded into lookup keys, so that each watch
// entry is found in constant time however many processes run.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "command_line_rules.h"
#include "platform/program_files.h"
#include "process_list.h"
#include "program_ref.h"

namespace supervision {

class ProcessIndex {
 public:
  // Keeps references to both arguments.
  ProcessIndex(const ProcessList& processes, const CommandLineRules& rules);

  // True when some process runs the program:
  // - a program known by file name alone: a process of that file name;
  // - otherwise: a process whose full name is the program file as `files`
  //   resolves it, and that `files` confirms runs that very file (a process
  //   whose file was replaced on disk since it started counts by its name);
  // - an empty command line: a process whose name is empty.
  // Letter case aside, by the rules' name keys.
  bool Runs(const ProgramRef& program, platform::ProgramFiles& files);
  // The same, with the program file resolved at most once per check: `file`
  // is used when set and filled when the rule resolves it, so a launch that
  // follows in the same check reuses it.
  bool Runs(const ProgramRef& program, platform::ProgramFiles& files,
            std::optional<platform::ResolvedProgram>& file);
  // The processes by which Runs says yes, in list order: all of those the
  // deciding step of the rule finds (by file name, or as the file), where
  // Runs stops at the first.
  std::vector<const ProcessItem*> Matches(const ProgramRef& program, platform::ProgramFiles& files);

 private:
  // The rule of Runs; with `found`, every match is collected into it.
  bool Find(const ProgramRef& program, platform::ProgramFiles& files,
            std::optional<platform::ResolvedProgram>& file, std::vector<const ProcessItem*>* found);
  bool HasFileName(const std::string& key, std::vector<const ProcessItem*>* found);
  bool RunsFile(const platform::ResolvedProgram& file, platform::ProgramFiles& files,
                std::vector<const ProcessItem*>* found) const;
  const std::unordered_set<std::string>& FileNameKeys();

  const ProcessList& processes_;
  const CommandLineRules& rules_;
  // Full-name key to the processes of that name.
  std::unordered_multimap<std::string, const ProcessItem*> byFullKey_;
  // Built on first need: most configurations name programs by full path.
  std::optional<std::unordered_set<std::string>> fileNameKeys_;
};

}  // namespace supervision
