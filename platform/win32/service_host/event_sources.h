// Where the Event Viewer finds the text of an entry: each event source of the
// Application log names its message files under
// HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\<source>.
// Without one it prefixes every entry with "The description for Event ID 0
// ... cannot be found". The service's executable carries a message table
// whose message 0 is its one insertion string, the whole text of an entry.
#pragma once

#include <string>

#include <windows.h>

namespace platform::win32 {

// The key of `source` under the Application log, below HKEY_LOCAL_MACHINE.
std::string EventSourceKey(const std::string& source);

// Names `messageFile` (an executable's full path) as the message file of
// `source` (EventMessageFile, REG_EXPAND_SZ) and declares the error, warning
// and information types (TypesSupported 7). Returns ERROR_SUCCESS or the
// registry's error code.
DWORD RegisterEventMessageFile(const std::string& source, const std::string& messageFile);

// Removes the key of `source`; one that is not there is no error. Returns
// ERROR_SUCCESS or the registry's error code.
DWORD RemoveEventSourceKey(const std::string& source);

}  // namespace platform::win32
