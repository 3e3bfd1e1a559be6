#include "platform/win32/trust/trust_names.h"

#include <windows.h>

namespace platform::win32 {

namespace {

struct Named {
  const char* sid;
  const char* name;
};

// Groups an ordinary user belongs to or may come in as, and the service
// accounts; the three trusted owners for completeness.
constexpr Named kNames[] = {
    {"S-1-1-0", "Everyone"},
    {"S-1-2-0", "LOCAL"},
    {"S-1-2-1", "CONSOLE LOGON"},
    {"S-1-3-0", "CREATOR OWNER"},
    {"S-1-3-4", "OWNER RIGHTS"},
    {"S-1-5-2", "Network"},
    {"S-1-5-3", "Batch"},
    {"S-1-5-4", "Interactive"},
    {"S-1-5-6", "Service"},
    {"S-1-5-7", "Anonymous Logon"},
    {"S-1-5-11", "Authenticated Users"},
    {"S-1-5-15", "This Organization"},
    {"S-1-5-18", "SYSTEM"},
    {"S-1-5-19", "LOCAL SERVICE"},
    {"S-1-5-20", "NETWORK SERVICE"},
    {"S-1-5-113", "Local account"},
    {"S-1-5-114", "Local account and member of Administrators group"},
    {"S-1-5-32-544", "Administrators"},
    {"S-1-5-32-545", "Users"},
    {"S-1-5-32-546", "Guests"},
    {"S-1-5-32-547", "Power Users"},
    {"S-1-5-32-551", "Backup Operators"},
    {"S-1-5-32-555", "Remote Desktop Users"},
    {"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", "TrustedInstaller"},
};

struct Right {
  std::uint32_t bits;
  const char* onFile;    // nullptr: means nothing on a file
  const char* onFolder;  // the same bit read on a folder
};

// Several file and folder rights share a bit (FILE_ADD_FILE is
// FILE_WRITE_DATA), hence one row per bit with both readings.
constexpr Right kRights[] = {
    {FILE_WRITE_DATA, "write data", "add file"},
    {FILE_APPEND_DATA, "append data", "add subfolder"},
    {FILE_WRITE_EA, "write extended attributes", "write extended attributes"},
    {FILE_DELETE_CHILD, nullptr, "delete child"},
    {FILE_WRITE_ATTRIBUTES, "write attributes", "write attributes"},
    {DELETE, "DELETE", "DELETE"},
    {WRITE_DAC, "WRITE_DAC", "WRITE_DAC"},
    {WRITE_OWNER, "WRITE_OWNER", "WRITE_OWNER"},
    {GENERIC_ALL, "GENERIC_ALL", "GENERIC_ALL"},
    {GENERIC_WRITE, "GENERIC_WRITE", "GENERIC_WRITE"},
    {MAXIMUM_ALLOWED, "MAXIMUM_ALLOWED", "MAXIMUM_ALLOWED"},
};

}  // namespace

std::string SidName(const std::string& sid) {
  for (const Named& named : kNames) {
    if (sid == named.sid) return std::string(named.name) + " (" + sid + ")";
  }
  return sid;
}

std::string RightNames(std::uint32_t mask, TrustedObject kind) {
  std::string names;
  for (const Right& right : kRights) {
    const char* name = kind == TrustedObject::File ? right.onFile : right.onFolder;
    if (name == nullptr || (mask & right.bits) == 0) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

}  // namespace platform::win32
