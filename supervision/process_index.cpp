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
    : processes_(processes), rules_(rules) {}

std::string ProcessIndex::KeyOf(const std::string& name, NamePart part) const {
  return rules_.NameKey(part == NamePart::FileName ? rules_.FileNamePart(name) : name);
}

const ProcessIndex::ByKey& ProcessIndex::Keys(NamePart part) {
  std::optional<ByKey>& keys = part == NamePart::FileName ? byFileNameKey_ : byWholeKey_;
  if (!keys) {
    keys.emplace();
    keys->reserve(processes_.size());
    for (const ProcessItem& item : processes_) keys->emplace(KeyOf(item.name, part), &item);
  }
  return *keys;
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
// shorter prefix of an unquoted line) proves nothing.
bool ProcessIndex::Find(const ProgramRef& program, platform::ProgramFiles& files,
                        std::optional<platform::ResolvedProgram>& file, const ProcessFilter& counts,
                        std::vector<const ProcessItem*>* found) {
  if (program.commandLine.empty()) {
    return AnyOf(Keys(NamePart::Whole), program.commandLineKey, Always, counts, found);
  }
  if (program.token.empty()) return false;
  const bool byName =
      KnownByFileName(program) && AnyOf(Keys(NamePart::FileName), program.matchKey, Always, counts, found);
  if (byName && found == nullptr) return true;
  if (program.candidates.empty()) return byName;
  if (!file) file = ResolveProgramFile(program, files);
  if (!file->exists || file->path.empty()) return byName;
  return RunsFile(*file, files, counts, found) || byName;
}

// The name picks the processes to ask, so the file system is touched for a
// few processes per entry, not once per process; the identity decides. A
// process named by the file's short name is one whose long name could not
// be read.
bool ProcessIndex::RunsFile(const platform::ResolvedProgram& resolved, platform::ProgramFiles& files,
                            const ProcessFilter& counts, std::vector<const ProcessItem*>* found) {
  const NamePart part = rules_.ImageNamePart();
  const ByKey& keys = Keys(part);
  const auto runsFile = [&](const ProcessItem& item) { return files.RunsFile(item.pid, resolved); };
  const std::string key = KeyOf(resolved.path, part);
  bool any = AnyOf(keys, key, runsFile, counts, found);
  if (any && found == nullptr) return true;
  if (resolved.shortPath.empty()) return any;
  const std::string shortKey = KeyOf(resolved.shortPath, part);
  if (shortKey == key) return any;
  return AnyOf(keys, shortKey, runsFile, counts, found) || any;
}

}  // namespace supervision
