/*
 * Turns reported checks and launch attempts into one entry's state, its last attempt and a run of
 * short launches. LaunchCreated opens a launch by setting launchOpen_. It is closed by SawRunning
 * once it has lasted long enough, by LaunchEndedAtOnce, or by EndOpenLaunch when a later event
 * arrives, and CountLaunch then adds the verdict to shortInARow_. Methods that report a missing
 * program settle the open launch first, then let StartMissing read the old state_, and only then
 * write the new one. The word functions at the end translate the enums to text.
 */
#include "entry_status.h"

#include <chrono>
#include <utility>

namespace supervision {

std::int64_t SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void EntryStatus::SawRunning(bool byOwnLaunch, std::uint32_t pid, std::int64_t now) {
  // A launch that has lasted a short launch's time is no longer a short
  // one, even if another process has taken over from it.
  if (launchOpen_ && now - last_.at >= shortLaunchSeconds_) {
    launchOpen_ = false;
    CountLaunch(false);
  }
  state_ = EntryState::Running;
  by_ = byOwnLaunch ? RunningBy::OwnLaunch : RunningBy::OtherProcess;
  // The pid of another process is dropped, so a pid_ other than 0 belongs to the entry's own
  // launch.
  pid_ = byOwnLaunch ? pid : 0;
  missedChecks_ = 0;
  missingSince_ = 0;
}

void EntryStatus::Missed(std::uint8_t missCount, std::int64_t now) {
  EndOpenLaunch(now);
  StartMissing(now);
  state_ = EntryState::Missing;
  missedChecks_ = missCount;
}

void EntryStatus::LaunchCreated(std::uint32_t pid, std::int64_t now, std::int64_t shortLaunchSeconds) {
  // Must run before shortLaunchSeconds_ and last_ are replaced below: the previous launch is
  // measured by its own start time and its own limit.
  EndOpenLaunch(now);
  shortLaunchSeconds_ = shortLaunchSeconds;
  ++launches_;
  lastLaunchedAt_ = now;
  last_ = LastLaunch{AttemptResult::Created, now, 0, {}};
  launchOpen_ = true;
  state_ = EntryState::Running;
  by_ = RunningBy::OwnLaunch;
  pid_ = pid;
  missedChecks_ = 0;
  missingSince_ = 0;
}

void EntryStatus::LaunchNotCreated(std::uint32_t osError, const std::string& osErrorText,
                                   std::int64_t now) {
  // Can count one short launch here, for the open launch this attempt replaces, before the attempt
  // itself is counted below.
  EndOpenLaunch(now);
  StartMissing(now);
  ++launches_;
  lastLaunchedAt_ = now;
  // The system's texts end with a line break (Windows: CR LF); the status
  // shows them on one line.
  std::string text = osErrorText;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  last_ = LastLaunch{AttemptResult::NotCreated, now, osError, std::move(text)};
  // Nothing started, so it ended at once.
  CountLaunch(true);
  state_ = EntryState::Missing;
  by_ = RunningBy::None;
  pid_ = 0;
  missedChecks_ = 0;
}

void EntryStatus::LaunchEndedAtOnce(const platform::LaunchEnd& end, std::int64_t now) {
  // Once the result has become EndedAtOnce, a repeated call stops here and is not counted again.
  if (last_.result != AttemptResult::Created) return;
  // Closed directly instead of through EndOpenLaunch, so the launch counts as short however late
  // its end is noticed.
  launchOpen_ = false;
  CountLaunch(true);
  last_.result = AttemptResult::EndedAtOnce;
  last_.ended = true;
  last_.end = end;
  lastEnd_ = end;
  StartMissing(now);
  state_ = EntryState::Missing;
}

void EntryStatus::LaunchEnded(const platform::LaunchEnd& end, std::int64_t now) {
  if (last_.result != AttemptResult::Created) return;
  // Does nothing when SawRunning has already counted the launch as a long one. state_ stays as it
  // is until the next report changes it.
  EndOpenLaunch(now);
  last_.ended = true;
  last_.end = end;
  lastEnd_ = end;
}

void EntryStatus::NobodyAtConsole(std::int64_t now) {
  EndOpenLaunch(now);
  StartMissing(now);
  // Recorded when it begins: it repeats on every check until somebody logs
  // on, and the time of the first says since when nobody was there.
  if (last_.result != AttemptResult::NobodyAtConsole) {
    // With Created gone from last_, a later LaunchEnded or LaunchEndedAtOnce is ignored. lastEnd_
    // and lastLaunchedAt_ still describe the real launch before it.
    last_ = LastLaunch{AttemptResult::NobodyAtConsole, now, 0, {}};
  }
  state_ = EntryState::Waiting;
  by_ = RunningBy::None;
  pid_ = 0;
}

void EntryStatus::EndOpenLaunch(std::int64_t now) {
  if (!launchOpen_) return;
  launchOpen_ = false;
  // With a limit of 60 and a launch at 1000, an end at 1059 is short and one at 1060 is not.
  CountLaunch(now - last_.at < shortLaunchSeconds_);
}

void EntryStatus::CountLaunch(bool isShort) {
  if (!isShort) {
    shortInARow_ = 0;
  } else if (shortInARow_ < kFailingLaunches) {
    // Stops at kFailingLaunches, which is all Failing needs, so the count cannot overflow. A
    // single long launch sets it back to 0.
    ++shortInARow_;
  }
}

void EntryStatus::StartMissing(std::int64_t now) {
  // Missing and Waiting form one absence: missed at 100, nobody at the console at 130 and missed
  // again at 160 leaves missingSince_ at 100.
  if (state_ != EntryState::Missing && state_ != EntryState::Waiting) missingSince_ = now;
  by_ = RunningBy::None;
  pid_ = 0;
}

const char* StateWord(EntryState state) {
  switch (state) {
    case EntryState::Running: return "running";
    case EntryState::Missing: return "missing";
    case EntryState::Waiting: return "waiting";
    case EntryState::Unchecked: break;
  }
  return "unchecked";
}

const char* RunningByWord(RunningBy by) {
  switch (by) {
    case RunningBy::OwnLaunch: return "launch";
    case RunningBy::OtherProcess: return "other";
    case RunningBy::None: break;
  }
  return "";
}

const char* AttemptResultWord(AttemptResult result) {
  switch (result) {
    case AttemptResult::Created: return "created";
    case AttemptResult::NotCreated: return "not-created";
    case AttemptResult::NobodyAtConsole: return "nobody-at-console";
    case AttemptResult::EndedAtOnce: return "ended-at-once";
    case AttemptResult::None: break;
  }
  return "none";
}

const char* LaunchEndWord(platform::LaunchEnd::How how) {
  switch (how) {
    case platform::LaunchEnd::How::Exited: return "exited";
    case platform::LaunchEnd::How::Signalled: return "signalled";
    case platform::LaunchEnd::How::Unknown: break;
  }
  return "unknown";
}

// Reverses LaunchEndWord by exact, case-sensitive comparison, so a word changed there must be
// changed here too.
platform::LaunchEnd::How LaunchEndOfWord(const std::string& word) {
  if (word == "exited") return platform::LaunchEnd::How::Exited;
  if (word == "signalled") return platform::LaunchEnd::How::Signalled;
  return platform::LaunchEnd::How::Unknown;
}

}  // namespace supervision
