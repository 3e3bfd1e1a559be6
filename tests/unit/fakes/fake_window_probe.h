// The agent that judges windows, as the test wants it: whose agent it is (or
// that windows cannot be judged now), what it reports, and what it was asked. Asked on the service's timer thread while the test
// reads the counts.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/window_probe.h"

namespace fakes {

class FakeWindowProbe : public platform::WindowProbe {
 public:
  platform::WindowReport report{true, {}};
  platform::WindowTesting testing{platform::WindowTest::HungAppWindow, platform::WhyNoWindowTest::None, false};
  // The user the agent runs as; nullopt: windows cannot be judged now, so
  // nothing is asked and nothing heard.
  std::optional<platform::SessionUser> agentUser = platform::SessionUser{"alice", "1"};
  std::vector<std::vector<std::uint32_t>> asked;
  std::atomic<int> probes{0};
  std::atomic<int> stops{0};

  platform::WindowReport Probe(const platform::ProcessesOf& processesOf) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++probes;
    if (!agentUser) return {};
    asked.push_back(processesOf(*agentUser));
    return report;
  }
  void Stop() override { ++stops; }
  platform::WindowTesting Describe() override { return testing; }

 private:
  std::mutex mutex_;
};

}  // namespace fakes
