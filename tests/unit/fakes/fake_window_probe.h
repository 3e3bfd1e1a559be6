// The agent that judges windows, as the test wants it: what it reports, and
// what it was asked.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window_probe.h"

namespace fakes {

class FakeWindowProbe : public platform::WindowProbe {
 public:
  platform::WindowReport report{true, {}};
  platform::WindowTesting testing{platform::WindowTest::HungAppWindow, platform::WhyNoWindowTest::None, false};
  std::vector<std::vector<std::uint32_t>> asked;
  int stops = 0;

  platform::WindowReport Probe(const std::vector<std::uint32_t>& pids) override {
    asked.push_back(pids);
    return report;
  }
  void Stop() override { ++stops; }
  platform::WindowTesting Describe() override { return testing; }
};

}  // namespace fakes
