/*
 * Drives a timer from a real main loop on a second thread, then stops a whole service while its
 * timer ticks. The test thread enables and disables the timer while the handler runs on the loop
 * thread, so the flags and counters they share are atomic. Each timer is declared after its
 * LoopThread and is therefore destroyed first, while the loop still exists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "app/uVessik.h"
#include "fakes/fake_os.h"
#include "framework/main_loop.h"
#include "framework/timer.h"

namespace {

using namespace std::chrono_literals;

// Waits until `done` holds; false when it still does not after 10 s, so a
// broken timer fails the test instead of hanging it.
template <typename Pred>
bool WaitUntil(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Runs a main loop on its own thread for the test's lifetime.
struct LoopThread {
  framework::MainLoop loop;
  // Declared after the loop because the thread starts during construction and uses it at once.
  std::thread thread{[this] { loop.Run(); }};
  ~LoopThread() {
    // Quit comes before join, which would otherwise wait for a Run that has no reason to return.
    loop.Quit();
    thread.join();
  }
};

TEST(TimerTest, TicksComeOnTheLoopThreadOneAtATime) {
  LoopThread lt;
  framework::TTimer timer(lt.loop);
  std::atomic<int> ticks{0};
  std::atomic<bool> inside{false};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> wrongThread{false};
  timer.SetInterval(1ms);
  timer.OnTimer = [&] {
    // exchange returns the old value, so true means an earlier tick had not yet reached its end.
    if (inside.exchange(true)) overlapped = true;
    if (std::this_thread::get_id() != lt.thread.get_id()) wrongThread = true;
    // The tick outlasts the 1 ms interval, so the next one falls due while this one is running.
    std::this_thread::sleep_for(2ms);
    ++ticks;
    inside = false;
  };
  timer.SetEnabled(true);
  const bool ticked = WaitUntil([&] { return ticks >= 10; });
  // Disabled before the assertion, which may leave the test early: the handler refers to locals
  // that are destroyed before the timer.
  timer.SetEnabled(false);
  ASSERT_TRUE(ticked);
  const int after = ticks;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks, after);
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(wrongThread);
}

TEST(TimerTest, DisablingWaitsForTheRunningTick) {
  LoopThread lt;
  framework::TTimer timer(lt.loop);
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  timer.SetInterval(1ms);
  timer.OnTimer = [&] {
    started = true;
    std::this_thread::sleep_for(50ms);
    finished = true;
  };
  timer.SetEnabled(true);
  const bool ticked = WaitUntil([&] { return started.load(); });
  // The tick sleeps 50 ms after setting started, so this call normally arrives in mid-tick;
  // finished then holds only if the call waited.
  timer.SetEnabled(false);
  ASSERT_TRUE(ticked);
  EXPECT_TRUE(finished);
}

TEST(TimerTest, AnEscapingErrorIsReportedAndTicksGoOn) {
  LoopThread lt;
  std::atomic<int> errors{0};
  lt.loop.SetTickErrorHandler([&](const std::string& message) {
    if (message == "tick failed") ++errors;
  });
  framework::TTimer timer(lt.loop);
  timer.SetInterval(1ms);
  timer.OnTimer = [] { throw std::runtime_error("tick failed"); };
  timer.SetEnabled(true);
  // A count of three needs further ticks after the first throw.
  const bool reported = WaitUntil([&] { return errors >= 3; });
  timer.SetEnabled(false);
  EXPECT_TRUE(reported);
}

// Stopping the service while ticks run at a short interval must never let a
// tick touch the released watch list (the sanitizer builds make a violation
// visible).
TEST(StopStressTest, StopWhileTickingNeverTouchesTheReleasedList) {
  std::vector<fakes::FakeProfile::Section> config = {{"OPTIONS", {{"StartDelay", "0"}}}};
  for (int i = 0; i < 40; ++i) config.push_back({"P" + std::to_string(i), {{"exe", "C:\\p" + std::to_string(i) + ".exe"}}});
  std::mt19937 random(12345);
  for (int round = 0; round < 150; ++round) {
    fakes::FakeOs os([config](const std::string&) {
      return platform::OpenedProfile{std::make_unique<fakes::FakeProfile>(config), ""};
    });
    // Processes 0 to 29 run while 40 entries are configured, leaving P30 to P39 without a running
    // process.
    for (int p = 0; p < 30; ++p) os.processes->processes.push_back(fakes::Running(static_cast<std::uint32_t>(p), "C:\\p" + std::to_string(p) + ".exe"));
    framework::TServiceApplication app(os.bindings);
    app.Initialize();
    TSVessik* module = nullptr;
    app.CreateForm(SVessik);
    module = SVessik;
    module->Timer1.SetInterval(std::chrono::milliseconds(round % 2));
    std::thread main([&] { app.Run({}); });
    ASSERT_TRUE(os.host->WaitForState(platform::ServiceState::Running));
    // The stop lands 0 to 2999 microseconds after Running, to hit different points of a tick.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    os.host->Control(platform::kControlStop);
    main.join();
    EXPECT_EQ(module->FWatchList, nullptr);
  }
}

}  // namespace
