// The folder of the configuration, made safe at install: only SYSTEM and
// Administrators may change it or the files created in it, Users may read
// them.
#pragma once

#include <string>

#include "platform/win32/base/handles.h"

namespace platform::win32 {

inline constexpr const char* kConfigurationFolder = "c:\\Vessik";

// Owner Administrators; a protected access list (nothing inherited from
// above) that passes on to files and subfolders created later: SYSTEM and
// Administrators full control, Users read and execute.
inline constexpr const char* kConfigurationFolderSddl =
    "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// The service's folder under the common application data
// (C:\ProgramData\Vessik), where it publishes and keeps what it must find
// again; kept as the service's own (own_data_folder.h).
std::string ProgramDataFolder();

// The security descriptor written as `sddl`, self-relative, owned by the
// caller; empty on failure.
LocalMemory DescriptorFromSddl(const char* sddl);

// kConfigurationFolderSddl as a descriptor; empty on failure.
LocalMemory ConfigurationFolderDescriptor();

// Creates `folder` when missing and gives that folder alone the descriptor.
// What the folder already holds keeps its own owner and access list: a file
// that someone else could change before stays refused until an
// administrator has fixed it, so nobody can plant a configuration for the
// install to bless. A junction or symbolic link at `folder` is left alone
// and is an error. Returns empty when the folder was made safe, else the
// operator's text with the commands that fix it.
std::string SecureConfigurationFolder(const std::string& folder);

// The install step: secures kConfigurationFolder. A failure leaves the
// installed service in place: the configuration check at load still refuses
// an unsafe file.
std::string SecureConfigurationFolderStep();

}  // namespace platform::win32
