// A file replaced whole: written beside its target and moved over it, so
// that a reader sees the old content or the new, never part of either.
#pragma once

#include <string>

namespace platform::win32 {

// Writes `content` to a new file beside `path` ("<path>.new", or a name with
// a random part where that one is taken) and moves it over `path` (whatever
// is there, a link included, is replaced and never followed). Empty on
// success, else the operator's text of the step that failed.
std::string ReplaceFileContent(const std::string& path, const std::string& content);

}  // namespace platform::win32
