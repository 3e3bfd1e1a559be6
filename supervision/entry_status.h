// What the service knows of one entry beyond its miss count: how it is known
// to run, since when it is missing, its launches and their outcomes, and
// whether it keeps failing. The tick reports what a check found; this unit
// only records it, so nothing here changes when or what is started.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/console_session.h"
#include "tick_pace.h"

namespace supervision {

// Seconds since 1970 (UTC); injected so tests can drive time.
using WallClock = std::function<std::int64_t()>;

// The system's clock.
std::int64_t SystemSeconds();

// This many short launches in a row make an entry failing.
constexpr std::uint32_t kFailingLaunches = 3;

enum class EntryState {
  Unchecked,  // no supervision check has looked at it yet
  Running,    // a check saw it running (RunningBy says how)
  Missing,    // the last check did not find it
  Waiting,    // due for a launch, but nobody is at the console
};

enum class RunningBy { None, OwnLaunch, OtherProcess };

// EndedAtOnce: a process was created, but the launch ended before any check
// saw it running, so the start failed.
enum class AttemptResult { None, Created, NotCreated, NobodyAtConsole, EndedAtOnce };

// The last launch attempt of an entry.
struct LastLaunch {
  AttemptResult result = AttemptResult::None;
  std::int64_t at = 0;        // when it was made
  std::uint32_t osError = 0;  // NotCreated: the OS's code
  std::string osErrorText;    // NotCreated: the system's text for it
  // How the launch ended, once a check found it ended (EndedAtOnce, or a
  // Created launch that ran for a while); `ended` false: not known (yet).
  bool ended = false;
  platform::LaunchEnd end{};
};

class EntryStatus {
 public:
  // A check found the entry running; `byOwnLaunch`: through what its launch
  // started (else another process runs its program). `pid`: the first
  // process of its launch, 0 when none is known.
  void SawRunning(bool byOwnLaunch, std::uint32_t pid, std::int64_t now);
  // A check did not find it; `missCount` is the entry's count afterwards.
  void Missed(std::uint8_t missCount, std::int64_t now);
  // A launch created the program's first process `pid`; it is short if it
  // ends within `shortLaunchSeconds` (ShortLaunchSeconds of the tick).
  void LaunchCreated(std::uint32_t pid, std::int64_t now,
                     std::int64_t shortLaunchSeconds = ShortLaunchSeconds(kTickInterval));
  // A launch reached the OS, which created nothing.
  void LaunchNotCreated(std::uint32_t osError, const std::string& osErrorText, std::int64_t now);
  // The launch created last ended before any check saw it running.
  void LaunchEndedAtOnce(const platform::LaunchEnd& end, std::int64_t now);
  // The launch created last, which a check had seen running, has ended.
  void LaunchEnded(const platform::LaunchEnd& end, std::int64_t now);
  // A launch was due but nobody is at the console.
  void NobodyAtConsole(std::int64_t now);
  // The alive launch stopped answering and was ended.
  void EndedNotResponding() { ++hangs_; }

  EntryState State() const { return state_; }
  RunningBy By() const { return by_; }
  std::uint32_t Pid() const { return pid_; }
  std::uint8_t MissedChecks() const { return missedChecks_; }
  // When the current run of missed checks began; 0 while not missing.
  std::int64_t MissingSince() const { return missingSince_; }
  // Launches that reached the OS (created or not) since the service started.
  std::uint32_t Launches() const { return launches_; }
  // Launches after the first: each started the program again after it had
  // ended or failed to start, so a crash loop keeps moving it.
  std::uint32_t Restarts() const { return launches_ > 0 ? launches_ - 1 : 0; }
  const LastLaunch& Last() const { return last_; }
  // How the last launch that has ended ended, kept while the next one runs;
  // nullopt before any launch was seen to end.
  const std::optional<platform::LaunchEnd>& LastEnd() const { return lastEnd_; }
  // When the last launch that reached the OS was made; 0 before the first.
  std::int64_t LastLaunchedAt() const { return lastLaunchedAt_; }
  // The last kFailingLaunches launches each ended (or failed to start)
  // within a short launch's time of starting.
  bool Failing() const { return shortInARow_ >= kFailingLaunches; }
  // Launches ended for not answering since the service started.
  std::uint32_t Hangs() const { return hangs_; }

 private:
  // The launch that is still open ended at `now`.
  void EndOpenLaunch(std::int64_t now);
  void CountLaunch(bool isShort);
  void StartMissing(std::int64_t now);

  EntryState state_ = EntryState::Unchecked;
  RunningBy by_ = RunningBy::None;
  std::uint32_t pid_ = 0;
  std::uint8_t missedChecks_ = 0;
  std::int64_t missingSince_ = 0;
  std::uint32_t launches_ = 0;
  LastLaunch last_;
  std::optional<platform::LaunchEnd> lastEnd_;
  std::int64_t lastLaunchedAt_ = 0;
  // A created launch whose end has not been seen and that has not yet
  // lasted shortLaunchSeconds_.
  bool launchOpen_ = false;
  std::int64_t shortLaunchSeconds_ = ShortLaunchSeconds(kTickInterval);
  std::uint32_t shortInARow_ = 0;
  std::uint32_t hangs_ = 0;
};

// The words the status file uses, which the check reads back.
const char* StateWord(EntryState state);
const char* RunningByWord(RunningBy by);
const char* AttemptResultWord(AttemptResult result);
const char* LaunchEndWord(platform::LaunchEnd::How how);
// The How a LaunchEndWord names; Unknown for any other word.
platform::LaunchEnd::How LaunchEndOfWord(const std::string& word);

}  // namespace supervision
