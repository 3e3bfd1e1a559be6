// Which session values a launched program is given, from a fixture of the
// user's runtime folder: only what the user owns is passed on.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/posix/console/launch_environment.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::ConsoleUser;
using platform::posix::LaunchEnvironment;
using posix_test::TempDir;

// Binding creates the socket file at `path`, and closing the descriptor does not remove it. The
// file stays behind as a socket with no listener, so these tests cover its presence and type, not
// a connection.
void MakeSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the array holds; as `address` starts zeroed, the path stays
  // terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::close(fd);
}

// The uid is the test's own, so folders the test makes belong to this user. An empty `display`
// stands for a session that reports none.
ConsoleUser User(const char* type, const char* display) {
  ConsoleUser user;
  user.uid = ::getuid();
  user.userName = "kiosk";
  user.home = "/home/kiosk";
  user.shell = "/bin/bash";
  user.sessionId = "3";
  user.sessionType = type;
  user.sessionClass = "user";
  user.seat = "seat0";
  user.display = display;
  return user;
}

bool Has(const std::vector<std::string>& env, const std::string& entry) {
  return std::find(env.begin(), env.end(), entry) != env.end();
}

// Matches the name only at the start of an entry and together with its "=", so `DISPLAY` is not
// found in "WAYLAND_DISPLAY=wayland-0".
bool HasName(const std::vector<std::string>& env, const std::string& name) {
  return std::any_of(env.begin(), env.end(),
                     [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
}

TEST(LaunchEnvironmentTest, AccountAndSessionValuesAlwaysThere) {
  // With no runtime folder to read, only the account and session values remain. The whole vector
  // is compared, so an extra entry or another order fails too, and an x11 session without a
  // display gets ":0".
  std::vector<std::string> env = LaunchEnvironment(User("x11", ""), "/nonexistent");
  EXPECT_EQ(env, (std::vector<std::string>{
                     "HOME=/home/kiosk", "USER=kiosk", "LOGNAME=kiosk", "SHELL=/bin/bash",
                     "PATH=/usr/local/bin:/usr/bin:/bin", "XDG_SESSION_ID=3",
                     "XDG_SESSION_TYPE=x11", "XDG_SESSION_CLASS=user", "XDG_SEAT=seat0",
                     "DISPLAY=:0"}));
}

TEST(LaunchEnvironmentTest, RuntimeFolderGivesBusWaylandAndXauthority) {
  TempDir base;
  // The runtime folder is looked up by uid beneath the base: uid 1000 gives "<base>/1000".
  std::string runtime = base.File(std::to_string(::getuid()));
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((runtime + "/gdm").c_str(), 0700), 0);
  MakeSocket(runtime + "/bus");
  MakeSocket(runtime + "/wayland-0");
  base.Write(std::to_string(::getuid()) + "/gdm/Xauthority", "cookie", 0600);

  std::vector<std::string> wayland = LaunchEnvironment(User("wayland", ""), base.Path());
  EXPECT_TRUE(Has(wayland, "XDG_RUNTIME_DIR=" + runtime));
  EXPECT_TRUE(Has(wayland, "WAYLAND_DISPLAY=wayland-0"));
  EXPECT_TRUE(Has(wayland, "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus"));
  // The Xauthority file exists here, so its absence from the result comes from the session, not
  // from the folder.
  EXPECT_FALSE(HasName(wayland, "DISPLAY"));
  EXPECT_FALSE(HasName(wayland, "XAUTHORITY"));

  // Same folder, other session: the wayland-0 socket is still there but must not be named for x11.
  std::vector<std::string> x11 = LaunchEnvironment(User("x11", ":1"), base.Path());
  EXPECT_TRUE(Has(x11, "DISPLAY=:1"));
  EXPECT_TRUE(Has(x11, "XAUTHORITY=" + runtime + "/gdm/Xauthority"));
  EXPECT_FALSE(HasName(x11, "WAYLAND_DISPLAY"));
}

// A runtime folder of somebody else (here: one that belongs to another uid)
// is not believed, nor anything in it.
TEST(LaunchEnvironmentTest, FolderOfAnotherUserIsIgnored) {
  TempDir base;
  std::string runtime = base.File(std::to_string(::getuid()));
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  MakeSocket(runtime + "/bus");
  ConsoleUser user = User("wayland", "");
  user.uid = ::getuid() + 1;
  // Renaming changes the name but not the owner, which needs no root: run as uid 1000, the folder
  // becomes "1001", where the lookup for user 1001 expects it, yet still belongs to 1000.
  ASSERT_EQ(::rename(runtime.c_str(), base.File(std::to_string(user.uid)).c_str()), 0);
  std::vector<std::string> env = LaunchEnvironment(user, base.Path());
  EXPECT_FALSE(HasName(env, "XDG_RUNTIME_DIR"));
  EXPECT_FALSE(HasName(env, "DBUS_SESSION_BUS_ADDRESS"));
}

}  // namespace
