// What the X11 hang tests share: entries that run copies of the ping-window
// program (tests/x11/ping_window.cpp) with HangSeconds, each window
// reporting its pid to a file of its own, and the service's status file
// read back.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/e2e/linux/e2e_fixture.h"

namespace e2e {

// The whole text of the file at `path`, "" when there is none.
std::string ReadAll(const std::string& path);

bool Contains(const std::string& text, const std::string& part);

// The status file's line of entry `name`, "" when there is none.
std::string StatusLineOf(const std::string& name);

// The pid a ping window wrote when its window came up, or -1.
pid_t ReadyPid(const std::string& path);

class HangService : public LinuxServiceTest {
 protected:
  // A copy of the window program in the fixture's program folder, at
  // ProgramPath(name), and the section that runs it with `arguments` and
  // HangSeconds=10, its window reporting to ReadyPath(name).
  std::string Section(const std::string& name, const std::string& arguments);
  std::string ProgramPath(const std::string& name) const { return ProgramFolder() + "/ping-window-" + name; }
  std::string ReadyPath(const std::string& name) const { return ProgramFolder() + "/../out/" + name + ".pid"; }
};

}  // namespace e2e
