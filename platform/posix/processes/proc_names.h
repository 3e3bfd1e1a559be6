// How /proc's texts become process names.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/limits.h"

namespace platform::posix {

// Names read without access to the executable's path (first argument, command
// name) are kept to what the other platform's buffer holds with its closing
// zero.
constexpr std::size_t kMaxProcessName = kProcessNameBytes - 1;

// The target of /proc/<pid>/exe as a name, whole (a view into `target`): the
// kernel's " (deleted)" suffix is dropped, so a program that was upgraded
// while it runs keeps its path, and `replaced` says so.
struct ExeImage {
  std::string_view path;
  bool replaced = false;
};
ExeImage ImageFromExeLink(std::string_view target);

// The file name of the first argument in /proc/<pid>/cmdline (arguments
// separated by zero bytes); empty when there is none.
std::string NameFromCmdline(std::string_view cmdline);

// The command name in /proc/<pid>/stat: the text between the first '(' and
// the last ')'; empty when the text does not have that form.
std::string NameFromStat(std::string_view stat);

// Field `index` of /proc/<pid>/stat counted after the command name in
// parentheses (0 the state, 3 the session, 6 the flags); empty when missing.
std::string_view StatField(std::string_view stat, int index);

// Fields of /proc/<pid>/stat by that count: the parent's pid, the number of
// threads and the start time in clock ticks after boot.
inline constexpr int kStatParent = 1;
inline constexpr int kStatThreads = 17;
inline constexpr int kStatStartTime = 19;

// That field as a whole non-negative number; 0 when it is missing or is not
// one.
unsigned long long StatNumber(std::string_view stat, int index);

// True when /proc/<pid>/stat describes a process that has ended and waits to
// be reaped.
bool StatShowsEnded(std::string_view stat);

// True when /proc/<pid>/stat describes a process without an executable: a
// kernel thread (PF_KTHREAD in its flags) or a zombie.
bool StatShowsNoExecutable(std::string_view stat);

// The first 4 KiB of the file at `relative` below the folder descriptor
// `folder` (plenty for a first argument, a command name or a stat line);
// false when it cannot be read.
bool ReadSmallFile(int folder, const char* relative, std::string& text);

// The whole file at `relative` below the folder descriptor `folder`, read to
// its end: a list the kernel writes (cgroup.procs, a children list) may be
// longer than one read, and one read may stop short of its end. False when
// it cannot be opened (errno says why) or read.
bool ReadWholeFile(int folder, const char* relative, std::string& text);

// Appends each positive pid of a list the kernel writes: numbers each
// followed by one blank or line feed.
void AppendPids(std::string_view list, std::vector<pid_t>& pids);

}  // namespace platform::posix
