// The user logged on at the physical console, and starting a program as that
// user inside that user's session. Implemented once per OS.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What to start and where.
struct LaunchOptions {
  // The command line exactly as configured; the Windows binding hands it
  // to CreateProcess whole (argumentWords is empty there).
  std::string commandLine;
  // The working directory; nullopt starts the program in the service's own
  // current directory.
  std::optional<std::string> workingDirectory;
  // The watch entry's own name (its section), by which what is started can
  // be found again after the service restarts.
  std::string entryName;
  // The program file to run when the command line alone would leave the
  // system to guess it (Windows: an unquoted path with blanks); empty: the
  // command line says it.
  std::string applicationName;
  // The program file as the check resolved it (a full path), which a binding
  // that searches for the program itself runs instead; empty when nothing
  // resolved.
  std::string programFile;
  // The command line as the watch list split it into words when it loaded
  // (Linux: shell-style words, no shell), the program token first; the
  // Linux binding runs the program with exactly these and splits nothing
  // again. Empty where command lines are started whole (Windows), and when
  // the line does not split into words.
  std::vector<std::string> argumentWords;
  // The entry's HangSeconds, 0 when it is off. Where the binding offers the
  // watchdog protocol (Linux), a launch with it gets a notification socket
  // of its own and the watchdog's environment at this interval.
  std::uint32_t hangSeconds = 0;
};

// The user at the console, as the binding needs it for a launch (Windows:
// the user's token; Linux: the account and logind's session). Its
// destructor releases what was obtained.
class ConsoleUser {
 public:
  virtual ~ConsoleUser() = default;
};

// Whom a launch runs as: the user (Linux: the uid; Windows: the user's SID,
// as text) and the logon session (Linux: logind's session id; Windows: the
// session id), as text so both systems share the rule. Empty `user`: not
// known, and a launch not known to be anyone's is never taken for anyone's.
struct SessionUser {
  std::string user;
  std::string session;
  bool Known() const { return !user.empty() && !session.empty(); }
  bool operator==(const SessionUser&) const = default;
};

// True when a launch running as `launch` is the agent user `agent`'s own:
// both known, the same user in the same session.
inline bool SameSessionUser(const SessionUser& launch, const SessionUser& agent) {
  return launch.Known() && launch == agent;
}

// How a launch that is no longer alive ended, as far as the binding saw it.
struct LaunchEnd {
  enum class How {
    Unknown,    // how its first process ended cannot be learnt (say, across a restart)
    Exited,     // the first process exited with `code`
    Signalled,  // the first process was ended by signal `code` (Linux)
  };
  How how = How::Unknown;
  std::uint32_t code = 0;
  // Processes of the launch still running when it ended (a crashed
  // program's helper, a daemon its launcher started): they do not count.
  std::uint32_t leftBehind = 0;
};

// What a launch created: the new process and everything it starts in turn.
// Its destructor releases what the binding kept of them; the processes go on
// running.
class StartedProgram {
 public:
  virtual ~StartedProgram() = default;
  // True while the launch is alive. Never waits. Once it has returned false
  // it never returns true again, and the binding has released every
  // descriptor and child of the launch it no longer needs.
  virtual bool Running() = 0;
  // How the launch ended; meaningful once Running has returned false.
  virtual LaunchEnd End() const = 0;
  // True when process `pid` belongs to this launch (it is the first process
  // or was started, directly or not, by it). Never waits.
  virtual bool Holds(std::uint32_t pid) = 0;
  // The processes the launch holds now, each once and in no given order:
  // what a check that asks about many processes reads once, rather than
  // asking Holds of every process of the machine. Its cost follows the
  // launch's own processes, never the rest of the machine's. Never waits.
  // A read that fails gives the processes read so far, possibly none (a
  // process left out is not judged this check); an ended launch gives none.
  virtual std::vector<std::uint32_t> Processes() = 0;
  // The launch's first process, or 0 for a launch found again after the
  // service restarted, whose first process is not known.
  virtual std::uint32_t FirstPid() const = 0;
  // Whom the launch runs as, as it started (or, found again after a
  // restart, as its record or its first process says); unknown where the
  // binding cannot say.
  virtual SessionUser RunsAs() const { return {}; }
  // Ends every process of the launch and nothing else: its job, scope,
  // cgroup or keeper's tree. Never waits long. False when the binding could
  // not tell them to end (it says nothing of whether they have ended yet);
  // Running returns false once they have gone.
  virtual bool EndAll() = 0;
  // How many keep-alive pings of the watchdog protocol processes of this
  // launch have sent since the last call; 0 where the binding offers no
  // watchdog, or the launch was not given one. Never waits.
  virtual std::uint32_t TakeWatchdogPings() { return 0; }
};

// What a launch gave: the started program, or the OS's reason why nothing
// was started.
struct StartAttempt {
  std::unique_ptr<StartedProgram> started;  // nullptr: no process was created
  std::uint32_t osError = 0;                // the OS's error code (errno, GetLastError)
  std::string osErrorText;                  // the system's text for it
};

// Who is at the console now, as QueryConsoleUser decides it, in an
// operator's words.
struct ConsoleDescription {
  bool counts = false;       // QueryConsoleUser would give a user now
  std::string user;          // the user's name, where known
  std::string session;       // the console session's id, where there is one
  std::string sessionType;   // Linux: logind's type ("x11", "wayland", "tty")
  std::string sessionClass;  // Linux: logind's class ("user", "greeter")
  std::string whyNobody;     // when nobody counts: why not
  // The console could not be asked at all (the session manager cannot be
  // reached, or refuses to say): who is there is not known.
  bool unreadable = false;
};

class ConsoleSession {
 public:
  virtual ~ConsoleSession() = default;

  // The user at the console, or nullptr when nobody (able to run programs)
  // is logged on there.
  virtual std::unique_ptr<ConsoleUser> QueryConsoleUser() = 0;
  // Starts the program as `user` in the console session: what was created,
  // or, when the process could not be created, no program and the OS's
  // error. `user` must come from this object's QueryConsoleUser. Everything
  // the binding obtains for the launch alone (thread, environment) is
  // released before it returns.
  virtual StartAttempt Launch(const ConsoleUser& user, const LaunchOptions& options) = 0;
  // What an earlier run of the service started for the entry named
  // `entryName` and still runs, or nullptr.
  virtual std::unique_ptr<StartedProgram> FindStarted(const std::string& entryName) = 0;
  // The console as QueryConsoleUser sees it now, asked afresh; starts and
  // changes nothing.
  virtual ConsoleDescription DescribeConsole() = 0;
};

}  // namespace platform
