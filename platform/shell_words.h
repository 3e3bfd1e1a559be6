// Splitting a command line into arguments as a POSIX shell splits words and
// quotes, with no shell and no expansion.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Blanks (space, tab, newline) separate words; single quotes keep everything
// literally; double quotes keep everything but \" \\ \$ \` and backslash-newline;
// an unquoted backslash keeps the next character. nullopt when a quote is left
// open or the line ends in a lone backslash.
std::optional<std::vector<std::string>> SplitShellWords(const std::string& line);

// `word` as one word of a POSIX shell command that an operator may paste as
// it stands: in single quotes, each ' written '\''. Nothing in it is then
// expanded, split or run, whatever it holds.
std::string ShellQuoted(const std::string& word);

}  // namespace platform
