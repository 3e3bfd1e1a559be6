#include "platform/posix/service_host/unit_file.h"

namespace platform::posix {
namespace {

// The registration carries the path in the double quotes the other platform
// stores; systemd wants its own quoting.
std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace

std::string QuoteForExecStart(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') quoted += '\\';
    // %% stands for itself. systemd expands $ only in the arguments, never
    // in the program's own path, so a $ there stays as it is.
    if (c == '%') quoted += c;
    quoted += c;
  }
  return quoted + "\"";
}

std::string UnitFileText(const ServiceRegistration& registration) {
  return "[Unit]\n"
         "Description=" + registration.displayName + "\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "ExecStart=" + QuoteForExecStart(Unquoted(registration.binaryPath)) + "\n"
         // Stopping the service ends the service alone. Programs normally
         // run in scopes of their own; where none could be made (the bus
         // refused), a launch and its keeper stay in this unit's cgroup, and
         // the default rule would kill them with it.
         "KillMode=process\n"
         // A crash (a fatal signal, an unclean exit) would otherwise leave
         // the console unwatched until the next boot; a stop, a clean exit
         // and SIGTERM do not restart it.
         "Restart=on-failure\n"
         "RestartSec=5s\n"
         // Each tick the service handles says it is alive: one whose checks
         // stop, whatever holds them, is restarted. A check's worst case is
         // some seconds per launch it tries (the bus call 5 s, the placement
         // 2 s, the program's start 1 s), so two minutes leave room for a
         // tick that starts several programs at once.
         "WatchdogSec=120s\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

}  // namespace platform::posix
