// The program search of a launch: where a program token is looked for
// before it is run, so that resolving a program finds the file a launch
// would run.
#pragma once

#include <string>
#include <vector>

namespace platform::posix {

// The candidates for a program token: itself when it holds a '/', else the
// token in each folder of `searchPath` (folders separated by ':').
std::vector<std::string> ExecCandidates(const std::string& token, const std::string& searchPath);

}  // namespace platform::posix
