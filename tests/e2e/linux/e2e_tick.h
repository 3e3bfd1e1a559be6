// The tick of the service most end-to-end tests run: the release's sources
// and bindings with a one-second tick (fast_tick_service.cpp). Everything the
// service counts in ticks (five missed checks, the start delay's steps, a
// short launch's twelve) keeps its count and comes five times sooner; one
// second keeps every figure a whole number of seconds.
#pragma once

#include <chrono>

namespace e2e {

constexpr std::chrono::milliseconds kTestTick{1000};

}  // namespace e2e
