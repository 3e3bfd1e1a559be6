// What the agent finds on its desktop: every top-level window of the
// processes asked about, visible or not (Windows hides a hung window behind
// a ghost window that another process owns, so the hung one itself is
// hidden), and whether IsHungAppWindow calls it hung.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window_probe.h"

namespace agent {

// The windows of `pids`, at most platform::win32::kMostAnsweredWindows.
std::vector<platform::WindowAnswer> SurveyWindows(std::vector<std::uint32_t> pids);

}  // namespace agent
