// The operator-facing parts of the service host: error texts, the
// executable's path, message boxes and the report of unhandled errors.
#include "platform/win32/service_host/scm_service_host.h"

#include <cstdio>

#include "platform/win32/base/handles.h"
#include "platform/win32/base/system_text.h"
#include "platform/win32/service_host/module_path.h"

namespace platform::win32 {

std::string WinServiceHost::SystemErrorText(std::uint32_t code) { return SystemText(code); }

std::string WinServiceHost::ExecutablePath() { return ExecutableModulePath(); }

void WinServiceHost::ShowMessage(const std::string& title, const std::string& text, bool isError) {
  const UINT icon = isError ? MB_ICONERROR : MB_ICONINFORMATION;
  ::MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK | icon);
}

void WinServiceHost::ReportUnhandledError(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
}

}  // namespace platform::win32
