// The folders the service keeps its own files in (C:\ProgramData\Vessik and
// the launch records below it). Users may create folders in the common
// application data folder, so one may be there before the service first
// starts: a folder that is not the service's own is moved aside and made
// anew, never reset in place, since whoever made it may keep a handle to it
// that a reset would leave working.
#pragma once

#include <string>

#include "platform/win32/trust/opened_trust.h"

namespace platform::win32 {

// Makes `folder` with the configuration folder's descriptor when missing.
// When something is there that is not a folder only SYSTEM, Administrators
// and TrustedInstaller can change (another owner, more rights than the
// descriptor gives, a junction or link, a file), it is renamed to
// "<folder>.moved-aside.<random>" and the folder is made anew. A folder
// that is the service's own is left as it is, with all it holds. Empty when
// the folder is the service's own, else the operator's text (the rename can
// fail while someone holds the folder open without sharing its deletion:
// then nothing is written there).
std::string PrepareOwnFolder(const std::string& folder, SecurityReader readSecurity = &ReadSecurity);

}  // namespace platform::win32
