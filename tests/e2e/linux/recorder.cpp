// A watched program for the end-to-end tests: writes down who it runs as and
// what it was given, then stays until it is killed. The record goes to
// <its folder>/../out/record-<pid>, written whole or not at all.
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string OwnPath() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string Groups() {
  std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
  int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  std::sort(groups.begin(), groups.end());
  std::string text;
  for (gid_t gid : groups) text += (text.empty() ? "" : " ") + std::to_string(gid);
  return text;
}

std::string Record(const std::string& exe, int argc, char** argv) {
  char cwd[PATH_MAX] = "";
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  std::string text = "exe=" + exe + "\n";
  text += "pid=" + std::to_string(::getpid()) + "\n";
  text += "sid=" + std::to_string(::getsid(0)) + "\n";
  text += "uid=" + std::to_string(::getuid()) + " " + std::to_string(::geteuid()) + "\n";
  text += "gid=" + std::to_string(::getgid()) + " " + std::to_string(::getegid()) + "\n";
  text += "groups=" + Groups() + "\n";
  text += "cwd=" + std::string(cwd) + "\n";
  std::string args;
  for (int i = 1; i < argc; ++i) args += (i > 1 ? " " : "") + std::string(argv[i]);
  text += "args=" + args + "\n";
  // A program started for the console user must not be able to become root.
  text += std::string("regain=") + (::setuid(0) == 0 ? "yes" : "no") + "\n";
  for (char** entry = environ; *entry; ++entry) text += "env=" + std::string(*entry) + "\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string exe = OwnPath();
  std::string out = exe.substr(0, exe.rfind('/')) + "/../out/record-" + std::to_string(::getpid());
  std::string text = Record(exe, argc, argv);
  std::FILE* file = std::fopen((out + ".tmp").c_str(), "w");
  if (!file) return 1;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written || std::rename((out + ".tmp").c_str(), out.c_str()) != 0) {
    return 1;
  }
  for (;;) ::pause();
}
