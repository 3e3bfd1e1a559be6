/*
 * Lists the top-level windows of the given processes by having EnumWindows call OneWindow, with a
 * Survey passed through the LPARAM to carry the process ids in and the results out.
 */
#include "agent/windows/window_survey.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/win32/console/agent_protocol.h"

namespace agent {
namespace {

struct Survey {
  std::vector<std::uint32_t> pids;  // sorted
  std::vector<platform::WindowAnswer> windows;
};

BOOL CALLBACK OneWindow(HWND window, LPARAM context) {
  auto& survey = *reinterpret_cast<Survey*>(context);
  DWORD pid = 0;
  // Zero means the window is already gone; TRUE moves on to the next, while FALSE would end the
  // enumeration.
  if (::GetWindowThreadProcessId(window, &pid) == 0) return TRUE;
  if (!std::binary_search(survey.pids.begin(), survey.pids.end(), pid)) return TRUE;
  // Asks, never sends: a hung window's thread is not waited for.
  const bool hung = ::IsHungAppWindow(window) != FALSE;
  survey.windows.push_back({static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window)), pid, !hung});
  return survey.windows.size() < platform::win32::kMostAnsweredWindows ? TRUE : FALSE;
}

}  // namespace

std::vector<platform::WindowAnswer> SurveyWindows(std::vector<std::uint32_t> pids) {
  Survey survey;
  survey.pids = std::move(pids);
  // OneWindow's binary search needs this order.
  std::sort(survey.pids.begin(), survey.pids.end());
  if (survey.pids.empty()) return {};
  ::EnumWindows(&OneWindow, reinterpret_cast<LPARAM>(&survey));
  // A member is not moved implicitly on return, so the move avoids a copy.
  return std::move(survey.windows);
}

}  // namespace agent
