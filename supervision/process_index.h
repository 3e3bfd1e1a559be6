// The process names of one tick folded into lookup keys, so that each watch
// entry is found in constant time however many processes run.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>

#include "command_line_rules.h"
#include "process_list.h"
#include "program_ref.h"

namespace supervision {

class ProcessIndex {
 public:
  // Keeps references to both arguments.
  ProcessIndex(const ProcessList& processes, const CommandLineRules& rules);

  // True when some process is the program: its full name equals the whole
  // command line or the token with a directory, or its file name equals a
  // token without one; letter case aside.
  bool Contains(const ProgramRef& program);

 private:
  const std::unordered_set<std::string>& FileNameKeys();

  const ProcessList& processes_;
  const CommandLineRules& rules_;
  std::unordered_set<std::string> fullKeys_;
  // Built on first need: most configurations name programs by full path.
  std::optional<std::unordered_set<std::string>> fileNameKeys_;
};

}  // namespace supervision
