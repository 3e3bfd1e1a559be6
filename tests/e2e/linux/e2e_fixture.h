// A private world for one run of the real vessik: a mount namespace in which
// /etc (overlay), /run/systemd (logind), /run/user, /run/vessik (status),
// /etc/systemd/system and,
// when asked, /dev (for a syslog socket) are the test's own. The host sees
// none of it, and all of it goes when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/linux/e2e_tick.h"

namespace e2e {

using Seconds = std::chrono::seconds;
using Span = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// `n` ticks of the service the tests run: waits and bounds that follow the
// service's checks are written in these. Generous waits stay generous in
// ticks; what does not follow the tick (a process starting, a signal
// arriving) keeps its seconds.
constexpr Span Ticks(int n) { return n * kTestTick; }

// The time since `then`.
inline Span Since(Clock::time_point then) { return std::chrono::duration_cast<Span>(Clock::now() - then); }

// A span in whole seconds, as a shell's sleep takes it.
inline std::string WholeSeconds(Span span) {
  return std::to_string(std::chrono::duration_cast<Seconds>(span).count());
}

// Waits until `done` holds, looking four times a second; false after `bound`.
bool WaitUntil(const std::function<bool()>& done, Span bound);

// One record of the recorder program: its "key=value" lines; env lines are
// collected in `env`.
struct Record {
  std::map<std::string, std::string> values;
  std::vector<std::string> env;
};

// A login account the service may find at the console.
struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

// One logind session on seat0: `id` ("c1"), whose, of which class ("user",
// or "greeter" for a login screen), on which X display.
struct SeatSession {
  std::string id;
  Account account;
  std::string sessionClass = "user";
  std::string display = ":0";
};

class LinuxServiceTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Fixtures. The logind session "c1" of user nobody is the active session
  // of seat0, of class `sessionClass` ("user", or "greeter" for a login
  // screen), on X display `display`.
  void WriteConfig(const std::string& text, mode_t mode = 0644) const;
  void WriteSession(const std::string& sessionClass, const std::string& display = ":0") const;
  // seat0 with `sessions`, of which `active` is the active one and the
  // others are logged in behind it, as after a switch of users.
  void WriteSeat(const std::vector<SeatSession>& sessions, const std::string& active) const;
  // nobody, the fixture's console user.
  Account NobodyAccount() const;
  // A new account `name` in the test's /etc (passwd and group, on a free
  // uid), with a runtime folder of its own like nobody's: the host never
  // sees it, and it goes with the test's mounts.
  Account AddAccount(const std::string& name) const;
  // A copy of the recorder in the fixture's program folder.
  std::string InstallRecorder(const std::string& name, mode_t mode = 0755) const;
  std::string ProgramFolder() const { return scratch_ + "/app/bin"; }
  // Puts a datagram socket at /dev/log (in an overlay of /dev).
  void CaptureSyslog();
  // Hides the cgroup hierarchies (a tmpfs over /sys/fs/cgroup), as on a
  // machine without cgroups: launches are followed by their sessions.
  void HideCgroups();
  // True when the service runs in a cgroup of its own (the unified hierarchy
  // is there to write), beneath which it makes its launches' cgroups.
  bool ServiceHasCgroup() const { return !cgroup_.empty(); }

  // The service in the foreground, as systemd would start it: by default
  // the build at the tests' tick, else `binary` (VESSIK_RELEASE_BINARY).
  void StartService(const char* binary = VESSIK_BINARY);
  // Sends a signal to the running service.
  void Signal(int signal) const;
  // The running service's process, or -1.
  pid_t ServicePid() const { return service_; }
  // Waits for the service to end; its exit code, or -1.
  int WaitForExit(Span timeout);
  // The next message on the notify socket, or "" after `timeout`.
  std::string NextNotify(Span timeout);
  // The next syslog entry, or "" after `timeout`.
  std::string NextSyslog(Span timeout);

  // Runs vessik with `args` to its end; its exit code and output.
  int RunVessik(const std::vector<std::string>& args, std::string& out, std::string& err) const;
  // The same for vessik-check.
  int RunCheck(const std::vector<std::string>& args, std::string& out, std::string& err) const;
  // The same for another program (a copy of vessik, say).
  int RunToEnd(const char* binary, const std::vector<std::string>& args, std::string& out,
               std::string& err) const;

  // Records written so far, oldest first.
  std::vector<Record> Records() const;
  // Waits until at least `count` records exist.
  bool WaitForRecords(std::size_t count, Span timeout) const;

 private:
  void MountFixtures();
  void KillLeftovers();
  void MakeServiceCgroup();
  void RemoveServiceCgroup();

  std::string scratch_;
  int originalNamespace_ = -1;
  int notify_ = -1;
  int syslog_ = -1;
  pid_t service_ = -1;
  // The service's own cgroup folder, so that what it makes there is the
  // test's alone; empty without a writable unified hierarchy.
  std::string cgroup_;
};

// Writes an executable shell script at `path` (in a bin folder beside the
// test's "out" folder) that starts by setting $out to that folder.
void WriteScript(const std::string& path, const std::string& body);

}  // namespace e2e
