#include "platform/win32/service_host/event_sources.h"

#include "platform/win32/base/handles.h"

namespace platform::win32 {

namespace {

// Error, warning and information entries: all the service writes and more,
// so that a later kind of entry needs no new registration.
constexpr DWORD kTypesSupported = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

}  // namespace

std::string EventSourceKey(const std::string& source) {
  return "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + source;
}

DWORD RegisterEventMessageFile(const std::string& source, const std::string& messageFile) {
  HKEY opened = nullptr;
  const LONG created = ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, EventSourceKey(source).c_str(), 0, nullptr,
                                         REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &opened, nullptr);
  if (created != ERROR_SUCCESS) return static_cast<DWORD>(created);
  const RegistryKey key(opened);
  // Expandable, as the Event Viewer reads it: a path may hold %SystemRoot%.
  LONG written = ::RegSetValueExA(key.Get(), "EventMessageFile", 0, REG_EXPAND_SZ,
                                  reinterpret_cast<const BYTE*>(messageFile.c_str()),
                                  static_cast<DWORD>(messageFile.size() + 1));
  if (written != ERROR_SUCCESS) return static_cast<DWORD>(written);
  written = ::RegSetValueExA(key.Get(), "TypesSupported", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&kTypesSupported), sizeof(kTypesSupported));
  return static_cast<DWORD>(written);
}

DWORD RemoveEventSourceKey(const std::string& source) {
  const LONG removed = ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, EventSourceKey(source).c_str());
  return removed == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(removed);
}

}  // namespace platform::win32
