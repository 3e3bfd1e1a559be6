// The process names of one tick folded into lookup keys, so that each watch
// entry is found in constant time however many processes run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "command_line_rules.h"
#include "platform/program_files.h"
#include "process_list.h"
#include "program_ref.h"

namespace supervision {

// Whether a process that runs an entry's program may count for that entry
// (it may not when another entry's launch holds it).
using ProcessFilter = std::function<bool(const ProcessItem&)>;

class ProcessIndex {
 public:
  // Keeps references to both arguments.
  ProcessIndex(const ProcessList& processes, const CommandLineRules& rules);

  // True when some process runs the program and `counts` (when given)
  // accepts it:
  // - a program known by file name alone: a process of that file name;
  // - otherwise: a process that `files` confirms by the file's identity to
  //   run the program file as ResolveProgramFile resolves it, when that
  //   file exists. Only processes whose name agrees with the file's path
  //   or short path in the part the rules compare (CommandLineRules::
  //   ImageNamePart: Windows the file name, POSIX the whole path) are
  //   asked, so identities are read per process of that name only;
  // - an empty command line: a process whose name is empty.
  // Letter case aside, by the rules' name keys.
  bool Runs(const ProgramRef& program, platform::ProgramFiles& files, const ProcessFilter& counts = nullptr);
  // The same, with the program file resolved at most once per check: `file`
  // is used when set and filled when the rule resolves it, so a launch that
  // follows in the same check reuses it.
  bool Runs(const ProgramRef& program, platform::ProgramFiles& files,
            std::optional<platform::ResolvedProgram>& file, const ProcessFilter& counts = nullptr);
  // The processes that run the program by the rule of Runs, before any
  // filter, in list order, where Runs stops at the first that counts; `file`
  // as for Runs.
  std::vector<const ProcessItem*> Matches(const ProgramRef& program, platform::ProgramFiles& files,
                                          std::optional<platform::ResolvedProgram>& file);

 private:
  using ByKey = std::unordered_multimap<std::string, const ProcessItem*>;
  // The rule of Runs; with `found`, every match is collected into it.
  bool Find(const ProgramRef& program, platform::ProgramFiles& files,
            std::optional<platform::ResolvedProgram>& file, const ProcessFilter& counts,
            std::vector<const ProcessItem*>* found);
  // The processes that run the existing file `resolved`, by the same rule.
  bool RunsFile(const platform::ResolvedProgram& resolved, platform::ProgramFiles& files,
                const ProcessFilter& counts, std::vector<const ProcessItem*>* found);
  // The key of `part` of each process name to the processes with that key;
  // each map is built on its first need.
  const ByKey& Keys(NamePart part);
  std::string KeyOf(const std::string& name, NamePart part) const;

  const ProcessList& processes_;
  const CommandLineRules& rules_;
  std::optional<ByKey> byWholeKey_;
  std::optional<ByKey> byFileNameKey_;
};

}  // namespace supervision
