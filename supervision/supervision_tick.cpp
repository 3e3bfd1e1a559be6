#include "supervision_tick.h"

#include <map>
#include <optional>
#include <vector>

#include "launch_claims.h"
#include "launch_failure_log.h"
#include "platform/message_ids.h"
#include "process_index.h"
#include "process_list.h"
#include "texts/service_texts.h"

namespace supervision {
namespace {

std::int64_t NowOf(const TickBindings& os) { return os.now ? os.now() : 0; }
std::int64_t SteadyOf(const TickBindings& os) { return os.steady ? os.steady() : 0; }

// What a check found of an entry's own launch.
struct OwnLaunch {
  bool alive = false;
  // It ended before any check saw it alive: how, else nullopt.
  std::optional<platform::LaunchEnd> endedAtOnce;
  // It ended after a check had seen it alive: how, else nullopt.
  std::optional<platform::LaunchEnd> ended;
};

// The entry's own launch: alive as its binding decides; one that has ended
// (its first process crashed, say, whatever it left behind) is let go.
OwnLaunch CheckOwnLaunch(tRItem& entry) {
  OwnLaunch found;
  if (!entry.Launched) return found;
  if (entry.Launched->Running()) {
    entry.LaunchSeenAlive = true;
    found.alive = true;
    // Ended for not responding, and not gone yet: told again.
    if (entry.EndingHung) entry.Launched->EndAll();
    return found;
  }
  if (entry.LaunchSeenAlive) {
    found.ended = entry.Launched->End();
  } else {
    found.endedAtOnce = entry.Launched->End();
  }
  entry.Launched.reset();
  entry.LaunchSeenAlive = false;
  entry.Hang.reset();
  // Ended for not responding: due for its start again now.
  if (entry.EndingHung) entry.MissCount = kLaunchThreshold;
  entry.EndingHung = false;
  return found;
}

bool Judged(const tRItem& entry, const OwnLaunch& own) { return entry.HangSeconds > 0 && own.alive && !entry.EndingHung; }

// Ends the entry's alive launch, which stopped responding.
void EndNotResponding(tRItem& entry, const TickBindings& os) {
  entry.Launched->EndAll();
  entry.EndingHung = true;
  entry.Hang.reset();
  entry.Status.EndedNotResponding();
  if (os.eventLog == nullptr) return;
  os.eventLog->ReportEntry(os.eventSource, texts::ProgramNotResponding(entry.Name, entry.HangSeconds),
                           {platform::kProgramNotRespondingMessageId, entry.Name, entry.CommandLine});
}

// Which judged launch each of their processes belongs to, from each
// launch's own list: a check reads every judged launch once, and nothing of
// the processes outside them. A process two lists name stays with the first.
std::map<std::uint32_t, std::size_t> JudgedProcesses(tRList& watchList, const std::vector<std::size_t>& judged) {
  std::map<std::uint32_t, std::size_t> ownerOf;
  for (std::size_t i : judged) {
    for (std::uint32_t pid : watchList.Items(i).Launched->Processes()) ownerOf.emplace(pid, i);
  }
  return ownerOf;
}

// Judges each alive launch of an entry with HangSeconds: its windows, when
// a probe can judge them (the probe is asked about the processes those
// launches list that run as the agent's user in its session, and a window
// counts only for the launch that lists its process), and its watchdog
// pings.
void JudgeHangs(tRList& watchList, const std::vector<OwnLaunch>& own, const TickBindings& os) {
  std::vector<std::size_t> judged;
  bool anyHangSeconds = false;
  for (std::size_t i = 0; i < watchList.Count(); ++i) {
    anyHangSeconds = anyHangSeconds || watchList.Items(i).HangSeconds > 0;
    if (Judged(watchList.Items(i), own[i])) judged.push_back(i);
  }
  platform::WindowReport report;
  // The processes asked about, each with the launch that holds it; an
  // answer about any other process counts for nothing.
  std::map<std::uint32_t, std::size_t> ownerOf;
  if (os.windows != nullptr && anyHangSeconds) {
    report = os.windows->Probe([&](const platform::SessionUser& agentUser) {
      // Another user's launch, or another session's, is never put to this
      // agent: its user could answer anything about it.
      std::vector<std::size_t> agentUsers;
      for (std::size_t i : judged) {
        if (platform::SameSessionUser(watchList.Items(i).Launched->RunsAs(), agentUser)) agentUsers.push_back(i);
      }
      ownerOf = JudgedProcesses(watchList, agentUsers);
      std::vector<std::uint32_t> pids;
      pids.reserve(ownerOf.size());
      for (const auto& [pid, owner] : ownerOf) pids.push_back(pid);
      return pids;
    });
  }
  const std::int64_t now = SteadyOf(os);
  for (std::size_t i : judged) {
    tRItem& entry = watchList.Items(i);
    if (!entry.Hang) entry.Hang.emplace(entry.HangSeconds);
    entry.Hang->SawWatchdogPings(entry.Launched->TakeWatchdogPings(), now);
    entry.Hang->SawWindows(
        report,
        [&ownerOf, i](std::uint32_t pid) {
          const auto owner = ownerOf.find(pid);
          return owner != ownerOf.end() && owner->second == i;
        },
        now);
    if (entry.Hang->NotResponding(now)) EndNotResponding(entry, os);
  }
}

// A launch that ended before any check saw it alive, while nothing else
// runs the program: the start failed. Counting starts again, so the next
// start comes after five more missing checks and never on the next one;
// the end is logged once, as a failed start is.
void StartFailedAtOnce(tRItem& entry, const platform::LaunchEnd& end, const TickBindings& os) {
  entry.MissCount = 0;
  entry.LastLaunch = LaunchResult{LaunchOutcome::EndedAtOnce, 0, {}, end};
  entry.Status.LaunchEndedAtOnce(end, NowOf(os));
  if (os.eventLog != nullptr) LogLaunchFailure(entry, *os.eventLog, os.eventSource);
}

// `file`: the program file as this check resolved it, if it did.
// `launchAlive`: the entry's own launch is alive.
void CountOrStart(tRItem& entry, bool launchAlive, bool running,
                  const std::optional<platform::ResolvedProgram>& file, const TickBindings& os) {
  if (running) {
    ForgetLoggedFailure(entry);
    entry.MissCount = 0;
    entry.Status.SawRunning(launchAlive, launchAlive ? entry.Launched->FirstPid() : 0, NowOf(os));
  } else if (entry.MissCount < kLaunchThreshold) {
    ++entry.MissCount;
    entry.Status.Missed(entry.MissCount, NowOf(os));
  } else if (LaunchInConsoleSession(entry, os, file) == LaunchOutcome::NotCreated) {
    entry.MissCount = 0;
  }
}

LaunchResult StartProgram(tRItem& entry, const TickBindings& os,
                          const std::optional<platform::ResolvedProgram>& file) {
  const std::unique_ptr<platform::ConsoleUser> user = os.console.QueryConsoleUser();
  if (!user) return {LaunchOutcome::NoToken, 0, {}, {}};
  const platform::LaunchOptions options = LaunchOptionsFor(entry, os.files, os.rules, file);
  platform::StartAttempt attempt = os.console.Launch(*user, options);
  if (!attempt.started) return {LaunchOutcome::NotCreated, attempt.osError, std::move(attempt.osErrorText), {}};
  entry.Launched = std::move(attempt.started);
  entry.LaunchSeenAlive = false;
  entry.Hang.reset();
  return {LaunchOutcome::Created, 0, {}, {}};
}

// Tells the entry's Status how its last launch went.
void RecordLaunch(tRItem& entry, const TickBindings& os) {
  const std::int64_t now = NowOf(os);
  const LaunchResult& last = *entry.LastLaunch;
  switch (last.outcome) {
    case LaunchOutcome::NoToken: entry.Status.NobodyAtConsole(now); break;
    case LaunchOutcome::NotCreated: entry.Status.LaunchNotCreated(last.osError, last.osErrorText, now); break;
    case LaunchOutcome::Created:
      entry.Status.LaunchCreated(entry.Launched->FirstPid(), now, ShortLaunchSeconds(os.tick));
      break;
    case LaunchOutcome::EndedAtOnce: break;  // never the outcome of an attempt
  }
}

}  // namespace

void SupervisionTick(std::uint16_t& countdown, tRList& watchList, const TickBindings& os) {
  if (countdown > 0) {
    --countdown;
    return;
  }
  std::vector<OwnLaunch> own(watchList.Count());
  bool snapshotNeeded = false;
  for (std::size_t i = 0; i < watchList.Count(); ++i) {
    own[i] = CheckOwnLaunch(watchList.Items(i));
    snapshotNeeded = snapshotNeeded || !own[i].alive;
  }
  ProcessList processes;
  if (snapshotNeeded) BuildProcessList(os.processes, processes);
  JudgeHangs(watchList, own, os);
  ProcessIndex index(processes, os.rules);
  for (std::size_t i = 0; i < watchList.Count(); ++i) {
    tRItem& entry = watchList.Items(i);
    // Ended for not responding and not gone yet: neither counted nor
    // started beside it.
    if (entry.EndingHung) continue;
    std::optional<platform::ResolvedProgram> file;
    const ProcessFilter notAnotherEntrys = [&watchList, i](const ProcessItem& process) {
      return HeldByAnotherEntry(watchList, i, process.pid) == nullptr;
    };
    const bool running = own[i].alive || index.Runs(entry.Program, os.files, file, notAnotherEntrys);
    if (own[i].ended) entry.Status.LaunchEnded(*own[i].ended, NowOf(os));
    if (own[i].endedAtOnce && !running) StartFailedAtOnce(entry, *own[i].endedAtOnce, os);
    CountOrStart(entry, own[i].alive, running, file, os);
    if (os.eventLog != nullptr) LogFailingChange(entry, *os.eventLog, os.eventSource);
  }
}

LaunchOutcome LaunchInConsoleSession(tRItem& entry, const TickBindings& os,
                                     const std::optional<platform::ResolvedProgram>& file) {
  entry.LastLaunch = StartProgram(entry, os, file);
  RecordLaunch(entry, os);
  if (os.eventLog != nullptr) LogLaunchFailure(entry, *os.eventLog, os.eventSource);
  return entry.LastLaunch->outcome;
}

platform::LaunchOptions LaunchOptionsFor(const tRItem& entry, platform::ProgramFiles& files,
                                         const CommandLineRules& rules,
                                         const std::optional<platform::ResolvedProgram>& file) {
  platform::LaunchOptions options;
  options.entryName = entry.Name;
  options.commandLine = entry.CommandLine;
  options.workingDirectory = entry.Program.workingDirectory;
  options.argumentWords = entry.Program.argumentWords;
  options.hangSeconds = entry.HangSeconds;
  if (entry.Program.candidates.empty()) return options;
  const platform::ResolvedProgram resolved = file ? *file : ResolveProgramFile(entry.Program, files);
  if (resolved.exists) options.programFile = resolved.path;
  if (NeedsApplicationName(entry.Program)) {
    options.applicationName = resolved.path;
    if (resolved.exists) options.workingDirectory = rules.CutDirectory(resolved.path);
  }
  return options;
}

std::vector<std::string> ProgramsUsersCanChange(const tRList& watchList, platform::ProgramFiles& files) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < watchList.Count(); ++i) {
    std::string text = ProgramUsersCanChange(watchList.Items(i), files);
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

std::string ProgramUsersCanChange(const tRItem& entry, platform::ProgramFiles& files,
                                  const std::optional<platform::ResolvedProgram>& file) {
  if (entry.Program.candidates.empty()) return {};
  const platform::ResolvedProgram resolved = file ? *file : ResolveProgramFile(entry.Program, files);
  if (!resolved.exists) return {};
  const std::string why = files.ChangeableByUsers(resolved.path);
  if (why.empty()) return {};
  return texts::ProgramChangeableByUsers(entry.Name, why);
}

void AdoptStartedPrograms(tRList& watchList, platform::ConsoleSession& console) {
  for (std::size_t i = 0; i < watchList.Count(); ++i) {
    tRItem& entry = watchList.Items(i);
    if (entry.Launched) continue;
    entry.Launched = console.FindStarted(entry.Name);
    // Found alive, it has been seen running by the run that started it.
    entry.LaunchSeenAlive = entry.Launched != nullptr;
  }
}

}  // namespace supervision
