// A program that speaks the watchdog protocol, for the tests: it
// writes what it was told (its watchdog environment and pid) to a report
// file, then sends keep-alive pings to $NOTIFY_SOCKET, either through
// libsystemd's sd_notify, as programs built for systemd do, or as a datagram
// of its own; then it writes its report again with the line "sent=<pings>"
// and goes on running without a word. "ready" sends notifications that are
// no pings instead.
//
//   vessik_watchdog_pinger <sd_notify|datagram|ready> <pings> <interval-ms> [<report>]
//
// <pings> -1 pings for as long as it runs. <interval-ms> 0 pings as fast as
// sd_notify returns. A <report> path that ends in '-'
// gets the pid added: a report of its own for each run.
#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Written beside the report and moved over it, so that a reader never sees
// half of it.
// `sent`: how many it has sent, once it has sent them all; -1 before.
void WriteReport(const std::string& path, long sent) {
  const std::string temporary = path + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) return;
  std::uint64_t usec = 0;
  const int enabled = sd_watchdog_enabled(0, &usec);
  std::fprintf(out, "NOTIFY_SOCKET=%s\nWATCHDOG_USEC=%s\nWATCHDOG_PID=%s\npid=%d\nenabled=%d %llu\n",
               Env("NOTIFY_SOCKET"), Env("WATCHDOG_USEC"), Env("WATCHDOG_PID"), static_cast<int>(::getpid()),
               enabled, static_cast<unsigned long long>(usec));
  if (sent >= 0) std::fprintf(out, "sent=%ld\n", sent);
  std::fclose(out);
  std::rename(temporary.c_str(), path.c_str());
}

// One datagram to the socket, as the protocol has it: lines of NAME=value.
void SendDatagram(const char* message) {
  const char* path = Env("NOTIFY_SOCKET");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(path) == 0 || std::strlen(path) >= sizeof address.sun_path) return;
  std::strcpy(address.sun_path, path);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ::sendto(fd, message, std::strlen(message), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
           sizeof address);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string how = argv[1];
  const long pings = std::strtol(argv[2], nullptr, 10);
  const long interval = std::strtol(argv[3], nullptr, 10);
  std::string report = argc > 4 ? argv[4] : "";
  if (report.ends_with('-')) report += std::to_string(::getpid());
  if (!report.empty()) WriteReport(report, -1);
  for (long sent = 0; pings < 0 || sent < pings; ++sent) {
    if (sent > 0 && interval > 0) ::usleep(static_cast<useconds_t>(interval * 1000));
    if (how == "sd_notify") {
      sd_notify(0, "WATCHDOG=1");
    } else if (how == "datagram") {
      SendDatagram("STATUS=working\nWATCHDOG=1\n");
    } else {
      SendDatagram("READY=1\nSTATUS=WATCHDOG=1\n");
    }
  }
  if (!report.empty() && pings >= 0) WriteReport(report, pings);
  for (;;) ::pause();
}
