// The pace of supervision: how long the service's tick lasts, and the rules
// that are counted in ticks but kept on the wall clock. A build given a
// shorter tick keeps every rule in step with it, only faster.
#pragma once

#include <chrono>
#include <cstdint>

namespace supervision {

// The service's tick: one check, or one step of the start delay.
constexpr std::chrono::milliseconds kTickInterval{5000};

// A launch that ends within this many ticks' time of its start counts as
// short: a minute at the service's tick.
constexpr std::int64_t kShortLaunchTicks = 12;

// kShortLaunchTicks ticks of `tick`, in the whole seconds of the status's
// clock.
constexpr std::int64_t ShortLaunchSeconds(std::chrono::milliseconds tick) {
  return kShortLaunchTicks * std::chrono::duration_cast<std::chrono::seconds>(tick).count();
}

static_assert(ShortLaunchSeconds(kTickInterval) == 60, "a short launch ends within a minute");

// The published files are rewritten for the heartbeat alone once this many
// ticks' time has passed since they were last written: a minute at the
// service's tick, so a file's age tells a quiet service from a dead one.
constexpr std::int64_t kHeartbeatTicks = 12;

// kHeartbeatTicks ticks of `tick`, in whole seconds.
constexpr std::int64_t HeartbeatSeconds(std::chrono::milliseconds tick) {
  return kHeartbeatTicks * std::chrono::duration_cast<std::chrono::seconds>(tick).count();
}

static_assert(HeartbeatSeconds(kTickInterval) == 60, "a quiet service rewrites its files once a minute");

}  // namespace supervision
