/*
 * Writes the configuration sections for the hang tests, each running its own copy of the window
 * program, and reads back the pid file and status line.
 */
#include "x11_hang_fixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string StatusLineOf(const std::string& name) {
  std::istringstream lines(ReadAll("/run/vessik/status.json"));
  for (std::string line; std::getline(lines, line);) {
    // The closing quote is part of the match, so looking for "a" passes over "ab".
    if (Contains(line, "\"name\":\"" + name + "\"")) return line;
  }
  return {};
}

pid_t ReadyPid(const std::string& path) {
  std::ifstream in(path);
  long pid = -1;
  return in >> pid ? static_cast<pid_t>(pid) : -1;
}

std::string HangService::Section(const std::string& name, const std::string& arguments) {
  const std::string program = ProgramPath(name);
  // copy_file throws when the target exists, so a name serves once per program folder.
  std::filesystem::copy_file(VESSIK_PING_WINDOW, program);
  ::chmod(program.c_str(), 0755);
  return "[" + name + "]\nexe=" + program + " " + arguments + " --ready " + ReadyPath(name) + "\nHangSeconds=10\n";
}

}  // namespace e2e
