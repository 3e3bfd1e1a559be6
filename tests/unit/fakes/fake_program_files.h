// Program files as the test lays them out: which spellings exist and under
// which canonical path, and which processes run which file.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/program_files.h"

namespace fakes {

class FakeProgramFiles : public platform::ProgramFiles {
 public:
  // Spelling -> canonical path of files that exist.
  std::map<std::string, std::string> files;
  // Processes whose identity disproves them: they only look like their name
  // says (another file under it, or a deleted image without proof).
  std::set<std::uint32_t> impostors;
  // Process -> the file its image is, by the canonical path of that file in
  // `files` (the file's identity here); a process not listed runs whichever
  // file it is asked about, unless it is an impostor.
  std::map<std::uint32_t, std::string> images;
  // Canonical path -> the file's path in 8.3 short names, where it has one.
  std::map<std::string, std::string> shortPaths;
  int resolutions = 0;

  // The program file of `candidates` exists under its own spelling: the
  // token's (the last candidate), as a quoted path names it.
  void Exists(const std::vector<std::string>& candidates) {
    if (!candidates.empty()) files[candidates.back()] = candidates.back();
  }

  platform::ResolvedProgram Resolve(const std::vector<std::string>& candidates) override {
    ++resolutions;
    platform::ResolvedProgram resolved;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const auto file = files.find(candidates[i]);
      if (file == files.end()) continue;
      resolved.exists = true;
      resolved.path = file->second;
      const auto shortPath = shortPaths.find(file->second);
      if (shortPath != shortPaths.end()) resolved.shortPath = shortPath->second;
      resolved.needsApplicationName = i > 0;
      return resolved;
    }
    if (!candidates.empty()) resolved.path = candidates.back();
    return resolved;
  }
  bool RunsFile(std::uint32_t pid, const platform::ResolvedProgram& program) override {
    ++identityLookups;
    if (impostors.count(pid) != 0) return false;
    const auto image = images.find(pid);
    return image == images.end() || image->second == program.path;
  }
  int identityLookups = 0;
  // Canonical path -> why others could change it.
  std::map<std::string, std::string> changeable;
  std::string ChangeableByUsers(const std::string& path) override {
    const auto found = changeable.find(path);
    return found == changeable.end() ? std::string() : found->second;
  }
};

}  // namespace fakes
