#include "process_index.h"

#include <algorithm>

namespace supervision {
namespace {

// Goes through the processes of one key; `accepts` tells which of them run
// the program. Stops at the first that counts unless every match is wanted.
template <typename Accepts>
bool AnyOf(const std::unordered_multimap<std::string, const ProcessItem*>& byKey, const std::string& key,
           Accepts accepts, const ProcessFilter& counts, std::vector<const ProcessItem*>* found) {
  bool any = false;
  const auto [first, last] = byKey.equal_range(key);
  for (auto it = first; it != last; ++it) {
    const ProcessItem& item = *it->second;
    if (!accepts(item)) continue;
    if (found != nullptr) {
      found->push_back(&item);
      any = true;
    } else if (!counts || counts(item)) {
      return true;
    }
  }
  return any;
}

bool Always(const ProcessItem&) { return true; }

}  // namespace

ProcessIndex::ProcessIndex(const ProcessList& processes, const CommandLineRules& rules)
    : processes_(processes), rules_(rules) {
  byFullKey_.reserve(processes.size());
  for (const ProcessItem& item : processes) byFullKey_.emplace(rules_.NameKey(item.name), &item);
}

const ProcessIndex::ByKey& ProcessIndex::FileNameKeys() {
  if (!byFileNameKey_) {
    byFileNameKey_.emplace();
    byFileNameKey_->reserve(processes_.size());
    for (const ProcessItem& item : processes_) {
      byFileNameKey_->emplace(rules_.NameKey(rules_.FileNamePart(item.name)), &item);
    }
  }
  return *byFileNameKey_;
}

bool ProcessIndex::Runs(const ProgramRef& program, platform::ProgramFiles& files, const ProcessFilter& counts) {
  std::optional<platform::ResolvedProgram> file;
  return Find(program, files, file, counts, nullptr);
}

bool ProcessIndex::Runs(const ProgramRef& program, platform::ProgramFiles& files,
                        std::optional<platform::ResolvedProgram>& file, const ProcessFilter& counts) {
  return Find(program, files, file, counts, nullptr);
}

std::vector<const ProcessItem*> ProcessIndex::Matches(const ProgramRef& program, platform::ProgramFiles& files,
                                                      std::optional<platform::ResolvedProgram>& file) {
  std::vector<const ProcessItem*> found;
  Find(program, files, file, nullptr, &found);
  // The items stand in one vector, so their addresses give the list order.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// A process counts as the program's file only when the file exists and the
// binding proves the identity: a name that merely reads like the path (or a
// shorter prefix of an unquoted line) proves nothing. Only processes whose
// name already matches are asked about, so the file system is touched a few
// times per entry, not once per process.
bool ProcessIndex::Find(const ProgramRef& program, platform::ProgramFiles& files,
                        std::optional<platform::ResolvedProgram>& file, const ProcessFilter& counts,
                        std::vector<const ProcessItem*>* found) {
  if (program.commandLine.empty()) {
    return AnyOf(byFullKey_, program.commandLineKey, Always, counts, found);
  }
  if (program.token.empty()) return false;
  const bool byName = KnownByFileName(program) && AnyOf(FileNameKeys(), program.matchKey, Always, counts, found);
  if (byName && found == nullptr) return true;
  if (program.candidates.empty()) return byName;
  if (!file) file = ResolveProgramFile(program, files);
  if (!file->exists || file->path.empty()) return byName;
  const platform::ResolvedProgram& resolved = *file;
  const auto runsFile = [&](const ProcessItem& item) { return files.RunsFile(item.pid, resolved); };
  return AnyOf(byFullKey_, rules_.NameKey(resolved.path), runsFile, counts, found) || byName;
}

}  // namespace supervision
