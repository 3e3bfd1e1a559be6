// The agent that judges windows, as the test wants it: what it reports, and
// what it was asked. Asked on the service's timer thread while the test
// reads the counts.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/window_probe.h"

namespace fakes {

class FakeWindowProbe : public platform::WindowProbe {
 public:
  platform::WindowReport report{true, {}};
  platform::WindowTesting testing{platform::WindowTest::HungAppWindow, platform::WhyNoWindowTest::None, false};
  std::vector<std::vector<std::uint32_t>> asked;
  std::atomic<int> probes{0};
  std::atomic<int> stops{0};

  platform::WindowReport Probe(const std::vector<std::uint32_t>& pids) override {
    std::lock_guard<std::mutex> lock(mutex_);
    asked.push_back(pids);
    ++probes;
    return report;
  }
  void Stop() override { ++stops; }
  platform::WindowTesting Describe() override { return testing; }

 private:
  std::mutex mutex_;
};

}  // namespace fakes
