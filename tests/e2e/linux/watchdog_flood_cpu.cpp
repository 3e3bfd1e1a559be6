// A measurement, not a test (ctest does not run it): what the service's
// CPU costs while a launch floods its own watchdog socket as fast as
// sd_notify returns. The service at the tests' tick runs one entry with
// HangSeconds whose program pings without a pause; once it runs, the
// service's user and system time (/proc/<pid>/stat) is read over 30 s and
// printed as a share of one core, beside the flooder's own. Nothing is
// asserted of the figures. Run as root:
//   build/<dir>/tests/e2e/linux/vessik_e2e_watchdog_flood_cpu
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/linux/e2e_fixture.h"

namespace e2e {
namespace {

constexpr Seconds kMeasured{30};

// utime + stime of process `pid`, in clock ticks; -1 when it is gone.
long long CpuTicksOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string::size_type close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0;
  long long stime = 0;
  // After the name come fields 3 (state) to 13, then utime and stime.
  for (int skipped = 0; skipped < 11; ++skipped) fields >> field;
  return fields >> utime >> stime ? utime + stime : -1;
}

// The pid in the flooder's report file, once it wrote one.
pid_t FlooderPid(const std::string& out) {
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Flood-", 0) == 0 && name.find(".tmp") == std::string::npos) {
      return static_cast<pid_t>(std::stol(name.substr(6)));
    }
  }
  return -1;
}

double ShareOfACore(long long ticks, Span over) {
  return 100.0 * static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) /
         (static_cast<double>(over.count()) / 1000.0);
}

class WatchdogFlood : public LinuxServiceTest {};

TEST_F(WatchdogFlood, ServiceCpuWhileALaunchFloodsItsSocket) {
  const std::string program = ProgramFolder() + "/Flood";
  std::filesystem::copy_file(VESSIK_WATCHDOG_PINGER, program);
  ::chmod(program.c_str(), 0755);
  const std::string out = ProgramFolder() + "/../out";
  WriteConfig("[OPTIONS]\nStartDelay=0\n[Flood]\nexe=" + program + " sd_notify -1 0 " + out +
              "/Flood-\nHangSeconds=10\n");
  StartService();
  pid_t flooder = -1;
  ASSERT_TRUE(WaitUntil([&] { return (flooder = FlooderPid(out)) > 0; }, Ticks(18)));
  std::this_thread::sleep_for(Ticks(3));  // past the launch's own first checks

  const long long serviceBefore = CpuTicksOf(ServicePid());
  const long long flooderBefore = CpuTicksOf(flooder);
  const auto started = Clock::now();
  std::this_thread::sleep_for(kMeasured);
  const Span over = Since(started);
  const long long service = CpuTicksOf(ServicePid()) - serviceBefore;
  const long long flood = CpuTicksOf(flooder) - flooderBefore;
  ASSERT_GE(serviceBefore, 0);
  std::printf("over %.1f s: service %lld ticks (%.1f %% of a core), flooder %lld ticks (%.1f %% of a core)\n",
              static_cast<double>(over.count()) / 1000.0, service, ShareOfACore(service, over), flood,
              ShareOfACore(flood, over));
  RecordProperty("serviceCpuPercent", std::to_string(ShareOfACore(service, over)));
}

}  // namespace
}  // namespace e2e
