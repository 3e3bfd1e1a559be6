/*
 * Lists the paths a launch would try for a program token, in search order, and tests a path for
 * being an executable regular file, so a caller can take the first listed path that passes.
 */
#include "platform/posix/processes/program_search.h"

namespace platform::posix {

std::vector<std::string> ExecCandidates(const std::string& token, const std::string& searchPath) {
  if (token.find('/') != std::string::npos) return {token};
  std::vector<std::string> candidates;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type colon = searchPath.find(':', start);
    std::string folder = searchPath.substr(start, colon - start);
    // An empty folder stands for the current one: "ls" searched in "/bin::/usr/bin" gives /bin/ls,
    // ./ls, /usr/bin/ls, and an empty search path gives ./ls alone.
    candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + token);
    if (colon == std::string::npos) return candidates;
    start = colon + 1;
  }
}

bool IsExecutableFile(const std::string& path, struct stat& info) {
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return IsExecutableFile(path, info);
}

}  // namespace platform::posix
