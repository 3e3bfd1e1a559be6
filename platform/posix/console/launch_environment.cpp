/*
 * Builds the "NAME=value" list for a program run as the console user. Account and session values
 * come straight from ConsoleUser, while sockets and authority files are named only after OwnedBy
 * has checked them on disk. Whether the runtime folder is the user's is settled first, because the
 * runtime values and the first Xauthority candidate both depend on it. AddWatchdogEnvironment
 * appends to a list the caller already has.
 */
#include "platform/posix/console/launch_environment.h"

#include <sys/stat.h>

namespace platform::posix {

const char* const kLaunchPath = "/usr/local/bin:/usr/bin:/bin";

namespace {

// Only what the user owns is believed: anything else could be a trap laid by
// another account.
bool OwnedBy(const std::string& path, uid_t uid, mode_t type) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link fails the type test even if its target would
  // pass. A path that does not exist fails as well.
  return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type && st.st_uid == uid;
}

void Add(std::vector<std::string>& env, const char* name, const std::string& value) {
  env.push_back(std::string(name) + "=" + value);
}

void AddRuntimeValues(std::vector<std::string>& env, const ConsoleUser& user,
                      const std::string& runtime) {
  Add(env, "XDG_RUNTIME_DIR", runtime);
  if (user.sessionType == "wayland" && OwnedBy(runtime + "/wayland-0", user.uid, S_IFSOCK)) {
    Add(env, "WAYLAND_DISPLAY", "wayland-0");
  }
  if (OwnedBy(runtime + "/bus", user.uid, S_IFSOCK)) {
    Add(env, "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
  }
}

// The file in the runtime folder wins over the one in the home folder. An empty result makes the
// caller leave XAUTHORITY out.
std::string XAuthorityFile(const ConsoleUser& user, const std::string& runtime, bool haveRuntime) {
  if (haveRuntime && OwnedBy(runtime + "/gdm/Xauthority", user.uid, S_IFREG)) {
    return runtime + "/gdm/Xauthority";
  }
  if (!user.home.empty() && OwnedBy(user.home + "/.Xauthority", user.uid, S_IFREG)) {
    return user.home + "/.Xauthority";
  }
  return {};
}

}  // namespace

std::vector<std::string> LaunchEnvironment(const ConsoleUser& user, const std::string& runtimeBase) {
  std::vector<std::string> env;
  Add(env, "HOME", user.home);
  Add(env, "USER", user.userName);
  Add(env, "LOGNAME", user.userName);
  Add(env, "SHELL", user.shell);
  Add(env, "PATH", kLaunchPath);
  Add(env, "XDG_SESSION_ID", user.sessionId);
  Add(env, "XDG_SESSION_TYPE", user.sessionType);
  Add(env, "XDG_SESSION_CLASS", user.sessionClass);
  Add(env, "XDG_SEAT", user.seat);
  // For uid 1000 under /run/user this is /run/user/1000.
  std::string runtime = runtimeBase + "/" + std::to_string(user.uid);
  bool haveRuntime = OwnedBy(runtime, user.uid, S_IFDIR);
  if (haveRuntime) AddRuntimeValues(env, user, runtime);
  // An X11 session always has a display; logind knows it when the display
  // manager told it, and the console's first display is :0 otherwise.
  if (!user.display.empty()) Add(env, "DISPLAY", user.display);
  else if (user.sessionType == "x11") Add(env, "DISPLAY", ":0");
  if (user.sessionType == "x11") {
    std::string xauthority = XAuthorityFile(user, runtime, haveRuntime);
    if (!xauthority.empty()) Add(env, "XAUTHORITY", xauthority);
  }
  return env;
}

void AddWatchdogEnvironment(std::vector<std::string>& env, const std::string& socketPath,
                            std::uint32_t hangSeconds) {
  Add(env, "NOTIFY_SOCKET", socketPath);
  // Widened before multiplying: 4295 seconds is already 4295000000 microseconds, more than 32 bits
  // hold.
  Add(env, "WATCHDOG_USEC", std::to_string(static_cast<std::uint64_t>(hangSeconds) * 1000000));
}

}  // namespace platform::posix
