#include "platform/win32/config_trust.h"

#include <sddl.h>

#include "platform/win32/handles.h"

namespace platform::win32 {

namespace {

struct Group {
  const char* sid;
  const char* name;
};

// The groups every logged-on user belongs to (or may come in as). Names are
// fixed here rather than looked up, so the text does not depend on the
// system's language or on a name service being reachable.
constexpr Group kEveryUserGroups[] = {
    {"S-1-1-0", "Everyone"},         {"S-1-5-11", "Authenticated Users"},
    {"S-1-5-32-545", "Users"},       {"S-1-5-4", "Interactive"},
    {"S-1-5-32-546", "Guests"},      {"S-1-5-7", "Anonymous Logon"},
    {"S-1-5-2", "Network"},
};
constexpr const char* kUsersSid = "S-1-5-32-545";

struct Right {
  ACCESS_MASK bits;
  const char* onFile;    // nullptr: means nothing on a file
  const char* onFolder;  // the same bit read on a folder
};

// Every right that can change the object or, on a folder, what it holds.
// Several file and folder rights share a bit (FILE_ADD_FILE is
// FILE_WRITE_DATA), hence one row per bit with both readings.
constexpr Right kChangingRights[] = {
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
};

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (::ConvertSidToStringSidA(sid, &text) == FALSE) return {};
  const LocalMemory owned(text);
  return text;
}

// The group as "Name (SID)" when it is one of the every-user groups, else "".
std::string EveryUserGroup(const std::string& sid) {
  for (const Group& group : kEveryUserGroups) {
    if (sid == group.sid) return std::string(group.name) + " (" + sid + ")";
  }
  return {};
}

// The changing rights in `mask`, comma-separated; "" when there are none.
std::string ChangingRights(ACCESS_MASK mask, TrustedObject kind) {
  std::string names;
  for (const Right& right : kChangingRights) {
    const char* name = kind == TrustedObject::Folder ? right.onFolder : right.onFile;
    if (name == nullptr || (mask & right.bits) == 0) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string FixCommand(const std::string& path, TrustedObject kind, const std::string& sid,
                       bool owner) {
  std::string command;
  if (owner) command += "icacls " + Quoted(path) + " /setowner *S-1-5-32-544 && ";
  if (sid != kUsersSid) command += "icacls " + Quoted(path) + " /remove:g *" + sid + " && ";
  return command + SafeAclCommand(path, kind);
}

TrustFinding Untrusted(const std::string& path, TrustedObject kind, const std::string& sid,
                       std::string right, bool owner) {
  return TrustFinding{path, EveryUserGroup(sid), std::move(right),
                      FixCommand(path, kind, sid, owner)};
}

TrustFinding CheckOwner(PSECURITY_DESCRIPTOR descriptor, const std::string& path,
                        TrustedObject kind) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) == FALSE || owner == nullptr) {
    return TrustFinding{path, {}, {}, {}};
  }
  const std::string sid = SidText(owner);
  if (EveryUserGroup(sid).empty()) return TrustFinding{path, {}, {}, {}};
  return Untrusted(path, kind, sid, "ownership", true);
}

// Inherit-only entries are skipped: they give nothing on this object, only on
// what is created below it (whose own list is checked in turn). Deny entries
// are not weighed against grants: a grant is reason enough to refuse.
TrustFinding CheckAce(void* ace, const std::string& path, TrustedObject kind) {
  const auto* header = static_cast<const ACE_HEADER*>(ace);
  if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
    return TrustFinding{path, {}, {}, {}};
  }
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
  const std::string sid = SidText(&allowed->SidStart);
  const std::string rights = ChangingRights(allowed->Mask, kind);
  if (rights.empty() || EveryUserGroup(sid).empty()) return TrustFinding{path, {}, {}, {}};
  return Untrusted(path, kind, sid, rights, false);
}

TrustFinding CheckDacl(PSECURITY_DESCRIPTOR descriptor, const std::string& path,
                       TrustedObject kind) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) == FALSE ||
      present == FALSE || dacl == nullptr) {
    // No access list at all lets everyone do everything.
    return Untrusted(path, kind, "S-1-1-0", "full control (no access list)", false);
  }
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* ace = nullptr;
    if (::GetAce(dacl, index, &ace) == FALSE) continue;
    TrustFinding finding = CheckAce(ace, path, kind);
    if (!finding.Trusted()) return finding;
  }
  return TrustFinding{path, {}, {}, {}};
}

}  // namespace

TrustFinding CheckTrust(PSECURITY_DESCRIPTOR descriptor, const std::string& path,
                        TrustedObject kind) {
  TrustFinding finding = CheckOwner(descriptor, path, kind);
  return finding.Trusted() ? CheckDacl(descriptor, path, kind) : finding;
}

std::string SafeAclCommand(const std::string& path, TrustedObject kind) {
  const char* passOn = kind == TrustedObject::Folder ? "(OI)(CI)" : "";
  const std::string pass(passOn);
  return "icacls " + Quoted(path) + " /inheritance:r /grant:r *S-1-5-32-544:" + pass +
         "F *S-1-5-18:" + pass + "F *S-1-5-32-545:" + pass + "RX";
}

std::string UntrustedMessage(const std::string& configurationPath, const TrustFinding& finding) {
  return "The configuration " + Quoted(configurationPath) + " is not read: " +
         Quoted(finding.path) + " lets " + finding.group + " change it (" + finding.right +
         "). As an administrator, run: " + finding.fix;
}

}  // namespace platform::win32
