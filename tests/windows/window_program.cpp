// A window for the window probe's tests, and the hang scenario's watched
// program.
//   window_program idle [FILE]            a window whose thread only waits
//                                         for input
//   window_program hang SECONDS [FILE]    a window that answers for SECONDS,
//                                         then blocks its thread for a
//                                         minute without taking messages
// Each appends to FILE (if given), once its window is there, a line as the
// scenarios' recorder writes it:
//   started<TAB>pid=N<TAB>time_ms=T
// and the hanging one, as it blocks, "blocking<TAB>pid=N<TAB>time_ms=T" to
// FILE with ".blocks" added; time_ms is the wall clock in milliseconds since
// 1970. Each ends on its own after ten minutes.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr DWORD kLifetimeMs = 600000;
constexpr DWORD kBlockedMs = 60000;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow(const char* title) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &WindowProc;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "VessikTestWindow";
  ::RegisterClassA(&windowClass);
  HWND window = ::CreateWindowA("VessikTestWindow", title, WS_OVERLAPPEDWINDOW, 10, 10, 320, 200, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  if (window != nullptr) ::ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

// Ends the process once its lifetime is over, whatever its window thread
// does.
DWORD WINAPI EndLater(void*) {
  ::Sleep(kLifetimeMs);
  ::ExitProcess(0);
}

std::uint64_t UnixMilliseconds() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;  // 1601 to 1970
  return (ticks - kEpochDifference) / 10000;
}

// Appends "WHAT<TAB>pid=N<TAB>time_ms=T" to `file`, when one is given.
void Note(const char* file, const char* what, const char* suffix = "") {
  if (file == nullptr) return;
  std::ofstream(std::string(file).append(suffix), std::ios::binary | std::ios::app)
      << what << "\tpid=" << ::GetCurrentProcessId() << "\ttime_ms=" << UnixMilliseconds() << "\n";
}

// Takes messages until `untilTick` (GetTickCount), or for good when 0.
void TakeMessages(DWORD untilMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    const DWORD waited = ::GetTickCount() - start;
    if (untilMs != 0 && waited >= untilMs) return;
    // Waits for input alone, like any idle program.
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, untilMs == 0 ? INFINITE : untilMs - waited, QS_ALLINPUT);
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) ::ExitProcess(0);
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool idle = std::strcmp(argv[1], "idle") == 0;
  const bool hang = std::strcmp(argv[1], "hang") == 0 && argc >= 3;
  if (!idle && !hang) return 2;
  ::CloseHandle(::CreateThread(nullptr, 0, &EndLater, nullptr, 0, nullptr));
  if (MakeWindow(idle ? "Vessik idle window" : "Vessik hanging window") == nullptr) return 3;
  const int fileAt = idle ? 2 : 3;
  const char* file = fileAt < argc ? argv[fileAt] : nullptr;
  Note(file, "started");
  if (idle) {
    TakeMessages(0);
    return 0;
  }
  TakeMessages(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)) * 1000);
  // Blocked without taking messages, as a program stuck in a long call.
  Note(file, "blocking", ".blocks");
  ::Sleep(kBlockedMs);
  TakeMessages(0);
  return 0;
}
