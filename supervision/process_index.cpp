#include "process_index.h"

#include <algorithm>
#include <functional>

namespace supervision {

ProcessIndex::ProcessIndex(const ProcessList& processes, const CommandLineRules& rules)
    : processes_(processes), rules_(rules) {
  byFullKey_.reserve(processes.size());
  for (const ProcessItem& item : processes) byFullKey_.emplace(rules_.NameKey(item.name), &item);
}

const std::unordered_set<std::string>& ProcessIndex::FileNameKeys() {
  if (!fileNameKeys_) {
    fileNameKeys_.emplace();
    fileNameKeys_->reserve(processes_.size());
    for (const ProcessItem& item : processes_) {
      fileNameKeys_->insert(rules_.NameKey(rules_.FileNamePart(item.name)));
    }
  }
  return *fileNameKeys_;
}

bool ProcessIndex::Runs(const ProgramRef& program, platform::ProgramFiles& files) {
  std::optional<platform::ResolvedProgram> file;
  return Find(program, files, file, nullptr);
}

bool ProcessIndex::Runs(const ProgramRef& program, platform::ProgramFiles& files,
                        std::optional<platform::ResolvedProgram>& file) {
  return Find(program, files, file, nullptr);
}

std::vector<const ProcessItem*> ProcessIndex::Matches(const ProgramRef& program,
                                                      platform::ProgramFiles& files) {
  std::vector<const ProcessItem*> found;
  std::optional<platform::ResolvedProgram> file;
  Find(program, files, file, &found);
  // The items stand in one vector, so their addresses give the list order.
  std::sort(found.begin(), found.end(), std::less<const ProcessItem*>());
  return found;
}

bool ProcessIndex::Find(const ProgramRef& program, platform::ProgramFiles& files,
                        std::optional<platform::ResolvedProgram>& file,
                        std::vector<const ProcessItem*>* found) {
  if (program.commandLine.empty()) {
    const auto [first, last] = byFullKey_.equal_range(program.commandLineKey);
    for (auto it = first; found != nullptr && it != last; ++it) found->push_back(it->second);
    return first != last;
  }
  if (program.token.empty()) return false;
  if (!program.hasDirectory && HasFileName(program.matchKey, found)) return true;
  if (program.candidates.empty()) return false;
  if (!file) file = files.Resolve(program.candidates);
  return RunsFile(*file, files, found);
}

// The tick only asks whether a name is there, through the set; listing the
// processes walks them once by the same key.
bool ProcessIndex::HasFileName(const std::string& key, std::vector<const ProcessItem*>* found) {
  if (found == nullptr) return FileNameKeys().count(key) != 0;
  for (const ProcessItem& item : processes_) {
    if (rules_.NameKey(rules_.FileNamePart(item.name)) == key) found->push_back(&item);
  }
  return !found->empty();
}

// Only processes whose name already matches are asked about, so the file
// system is touched a few times per entry, not once per process.
bool ProcessIndex::RunsFile(const platform::ResolvedProgram& file, platform::ProgramFiles& files,
                            std::vector<const ProcessItem*>* found) const {
  if (file.path.empty()) return false;
  bool runs = false;
  const auto [first, last] = byFullKey_.equal_range(rules_.NameKey(file.path));
  for (auto it = first; it != last; ++it) {
    if (!it->second->replaced && !files.RunsFile(it->second->pid, file)) continue;
    if (found == nullptr) return true;
    found->push_back(it->second);
    runs = true;
  }
  return runs;
}

}  // namespace supervision
