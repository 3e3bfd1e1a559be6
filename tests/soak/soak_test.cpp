// The real vessik for a long run (VESSIK_SOAK_SECONDS, 1800 by default) in
// the end-to-end tests' private world, its one watched program killed every
// VESSIK_SOAK_KILL_SECONDS (40). Each relaunch must come 25 to 30 seconds
// after the kill, exactly one per kill, and the service's open descriptors
// and resident memory must not grow. Every cycle is reported as it happens.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Seconds;

// The launch on the sixth tick (30 s) with room to spare.
constexpr Seconds kFirstLaunchWait{90};
// The relaunch window, plus the moments the program needs to start and
// write its record and the poll that notices it.
constexpr double kEarliestRelaunch = 25.0;
constexpr double kLatestRelaunch = 30.0;
constexpr double kNoticeAllowance = 0.5;
// Resident memory may move by a few pages as the service runs; more than this
// between the first and the last third of the run is growth.
constexpr long kResidentSlackKiB = 128;

long Setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atol(text) > 0 ? std::atol(text) : fallback;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The service: the child of this process that runs the vessik executable.
pid_t FindService() {
  const std::filesystem::path binary = std::filesystem::canonical(VESSIK_BINARY);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "exe", error) != binary || error) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("PPid:", 0) == 0 && std::stol(line.substr(5)) == ::getpid()) {
        return static_cast<pid_t>(std::stol(entry.path().filename().string()));
      }
    }
  }
  return -1;
}

struct Sample {
  double at = 0;          // seconds since the first launch
  double relaunch = 0;    // seconds from the kill to the new program's record
  long descriptors = 0;   // the service's open descriptors
  long residentKiB = 0;   // the service's resident memory
};

long DescriptorsOf(pid_t pid) {
  long count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && it != end; it.increment(error)) {
    ++count;
  }
  return count;
}

long ResidentKiBOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

long MaxResident(const std::vector<Sample>& samples, std::size_t from, std::size_t to) {
  long most = 0;
  for (std::size_t i = from; i < to; ++i) most = std::max(most, samples[i].residentKiB);
  return most;
}

class Soak : public e2e::LinuxServiceTest {
 protected:
  // Waits (polling often, so the delay is measured closely) until there are
  // `count` records; the seconds since `since`, or -1 after a generous time.
  double WaitForRecordCount(std::size_t count, Clock::time_point since) const {
    while (Records().size() < count) {
      if (SecondsSince(since) > 90) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return SecondsSince(since);
  }

  // Kills the newest program, waits for its successor and samples the
  // service just before the kill, while no launch is under way.
  Sample Cycle(pid_t service, Clock::time_point start) const {
    Sample sample;
    sample.at = SecondsSince(start);
    sample.descriptors = DescriptorsOf(service);
    sample.residentKiB = ResidentKiBOf(service);
    const std::vector<e2e::Record> records = Records();
    const pid_t program = static_cast<pid_t>(std::stol(records.back().values.at("pid")));
    const Clock::time_point killed = Clock::now();
    EXPECT_EQ(::kill(program, SIGKILL), 0);
    sample.relaunch = WaitForRecordCount(records.size() + 1, killed);
    return sample;
  }
};

void Report(std::size_t cycle, const Sample& s) {
  std::printf("cycle %3zu  t=%6.0f s  relaunch %6.2f s  descriptors %3ld  resident %6ld KiB\n",
              cycle, s.at, s.relaunch, s.descriptors, s.residentKiB);
  std::fflush(stdout);
}

void Summarise(const std::vector<Sample>& samples) {
  double low = 1e9, high = 0, sum = 0;
  long fdLow = 1 << 30, fdHigh = 0;
  for (const Sample& s : samples) {
    low = std::min(low, s.relaunch);
    high = std::max(high, s.relaunch);
    sum += s.relaunch;
    fdLow = std::min(fdLow, s.descriptors);
    fdHigh = std::max(fdHigh, s.descriptors);
  }
  const std::size_t third = samples.size() / 3;
  std::printf("summary: %zu relaunches, delay min %.2f max %.2f mean %.2f s; descriptors %ld..%ld; "
              "resident max %ld KiB in the first third, %ld KiB in the last\n",
              samples.size(), low, high, sum / static_cast<double>(samples.size()), fdLow, fdHigh,
              MaxResident(samples, 0, third), MaxResident(samples, samples.size() - third, samples.size()));
}

TEST_F(Soak, RelaunchesOnTimeAndNothingGrows) {
  const long duration = Setting("VESSIK_SOAK_SECONDS", 1800);
  const Seconds period{Setting("VESSIK_SOAK_KILL_SECONDS", 40)};
  WriteConfig("[OPTIONS]\nStartDelay=0\n[Watched]\nexe=" + InstallRecorder("vessik-soaked") + "\n");
  StartService();
  ASSERT_TRUE(WaitForRecords(1, kFirstLaunchWait)) << "the program was never launched";
  const pid_t service = FindService();
  ASSERT_GT(service, 0) << "the service process was not found";
  const Clock::time_point start = Clock::now();

  std::vector<Sample> samples;
  for (Clock::time_point next = start + period; next + period <= start + Seconds(duration);
       next += period) {
    std::this_thread::sleep_until(next);
    ASSERT_EQ(Records().size(), samples.size() + 1) << "a program was launched twice";
    samples.push_back(Cycle(service, start));
    Report(samples.size(), samples.back());
    ASSERT_GE(samples.back().relaunch, 0) << "the program was not launched again";
  }
  ASSERT_GE(samples.size(), 3u) << "too short a run to compare";
  Summarise(samples);
  for (const Sample& s : samples) {
    EXPECT_GE(s.relaunch, kEarliestRelaunch) << "at " << s.at << " s";
    EXPECT_LE(s.relaunch, kLatestRelaunch + kNoticeAllowance) << "at " << s.at << " s";
    EXPECT_EQ(s.descriptors, samples.front().descriptors) << "at " << s.at << " s";
  }
  const std::size_t third = samples.size() / 3;
  EXPECT_LE(MaxResident(samples, samples.size() - third, samples.size()),
            MaxResident(samples, 0, third) + kResidentSlackKiB);
}

}  // namespace
