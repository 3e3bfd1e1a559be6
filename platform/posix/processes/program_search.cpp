#include "platform/posix/processes/program_search.h"

namespace platform::posix {

std::vector<std::string> ExecCandidates(const std::string& token, const std::string& searchPath) {
  if (token.find('/') != std::string::npos) return {token};
  std::vector<std::string> candidates;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type colon = searchPath.find(':', start);
    std::string folder = searchPath.substr(start, colon - start);
    candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + token);
    if (colon == std::string::npos) return candidates;
    start = colon + 1;
  }
}

}  // namespace platform::posix
