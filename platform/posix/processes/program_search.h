// The program search of a launch: where a program token is looked for
// before it is run, so that resolving a program finds the file a launch
// would run.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace platform::posix {

// The candidates for a program token: itself when it holds a '/', else the
// token in each folder of `searchPath` (folders separated by ':').
std::vector<std::string> ExecCandidates(const std::string& token, const std::string& searchPath);

// Whether `path` is, through links, a regular file someone may execute;
// `info` receives what stat found.
bool IsExecutableFile(const std::string& path, struct stat& info);
bool IsExecutableFile(const std::string& path);

}  // namespace platform::posix
