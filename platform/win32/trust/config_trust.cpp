#include "platform/win32/trust/config_trust.h"

#include <sddl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/win32/base/handles.h"
#include "platform/win32/trust/trust_names.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

// The rights that can change an object of each kind (trust_finding.h).
constexpr ACCESS_MASK kGivesAnything = WRITE_DAC | WRITE_OWNER | GENERIC_ALL | MAXIMUM_ALLOWED;
constexpr ACCESS_MASK kChangesFile = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                     FILE_WRITE_ATTRIBUTES | DELETE | GENERIC_WRITE |
                                     kGivesAnything;
constexpr ACCESS_MASK kChangesFolder = kChangesFile | FILE_DELETE_CHILD;
// A stock C:\ lets Authenticated Users add folders and modify what they made
// (an inherit-only entry for the creator). That lets a user make c:\Vessik
// before the install, which the folder's owner check catches, but not
// replace an existing one: that takes delete child on C:\ (or DELETE on the
// folder itself, which the folder's own check sees), or a right that can
// grant it.
constexpr ACCESS_MASK kReplacesChild = FILE_DELETE_CHILD | kGivesAnything;

ACCESS_MASK ChangingRights(TrustedObject kind) {
  switch (kind) {
    case TrustedObject::File:
      return kChangesFile;
    case TrustedObject::Folder:
      return kChangesFolder;
    case TrustedObject::ParentFolder:
      return kReplacesChild;
  }
  return kChangesFolder;
}

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (::ConvertSidToStringSidA(sid, &text) == FALSE) return {};
  const LocalMemory owned(text);
  return text;
}

bool IsTrustedSid(const std::string& sid) {
  return sid == kSystemSid || sid == kAdministratorsSid || sid == kTrustedInstallerSid;
}

// ACE types by what they do in an access list. Allow entries carry their
// mask right after the header, then (by type) the SIDs at SidOffset.
enum class AceRole { Allows, Harmless, Unknown };

AceRole RoleOf(BYTE type) {
  switch (type) {
    case 0x00:  // ACCESS_ALLOWED
    case 0x04:  // ACCESS_ALLOWED_COMPOUND
    case 0x05:  // ACCESS_ALLOWED_OBJECT
    case 0x09:  // ACCESS_ALLOWED_CALLBACK
    case 0x0B:  // ACCESS_ALLOWED_CALLBACK_OBJECT
      return AceRole::Allows;
    case 0x01: case 0x06: case 0x0A: case 0x0C:  // the deny types
    case 0x02: case 0x03: case 0x07: case 0x08:  // audit and alarm
    case 0x0D: case 0x0E: case 0x0F: case 0x10:  // audit and alarm with callbacks
    case 0x11: case 0x12: case 0x13: case 0x14: case 0x15:  // labels, attributes, policy
      return AceRole::Harmless;
    default:
      return AceRole::Unknown;
  }
}

// The SID at `offset` in the entry, or null when it does not lie whole
// inside the entry.
PSID SidAt(const ACE_HEADER* ace, std::size_t offset) {
  const auto* bytes = reinterpret_cast<const BYTE*>(ace);
  constexpr std::size_t kSidHead = 8;  // revision, count, 6-byte authority
  if (offset + kSidHead > ace->AceSize) return nullptr;
  const std::size_t size = kSidHead + 4u * bytes[offset + 1];
  if (offset + size > ace->AceSize) return nullptr;
  auto* sid = const_cast<BYTE*>(bytes + offset);
  return ::IsValidSid(sid) != FALSE ? sid : nullptr;
}

// The SIDs an allow entry grants to (a compound entry names two); an empty
// list when the entry is malformed.
std::vector<PSID> GrantedSids(const ACE_HEADER* ace) {
  const auto* bytes = reinterpret_cast<const BYTE*>(ace);
  std::size_t offset = 8;  // header and mask
  if (ace->AceType == 0x05 || ace->AceType == 0x0B) {
    if (ace->AceSize < 12) return {};
    DWORD flags = 0;
    std::memcpy(&flags, bytes + 8, sizeof(flags));
    constexpr std::size_t kGuid = 16;
    offset = 12 + ((flags & ACE_OBJECT_TYPE_PRESENT) != 0 ? kGuid : 0) +
             ((flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) != 0 ? kGuid : 0);
  } else if (ace->AceType == 0x04) {
    offset = 12;  // compound type and a reserved word
  }
  PSID first = SidAt(ace, offset);
  if (first == nullptr) return {};
  if (ace->AceType != 0x04) return {first};
  PSID second = SidAt(ace, offset + ::GetLengthSid(first));
  if (second == nullptr) return {};
  return {first, second};
}

// Walks the whole list: the first problem becomes the finding, and every
// untrusted SID with a changing grant goes into the fix.
class Checker {
 public:
  Checker(const std::string& path, TrustedObject kind) : kind_(kind) { finding_.path = path; }

  void Owner(PSID owner) {
    const std::string sid = owner == nullptr ? std::string() : SidText(owner);
    if (IsTrustedSid(sid)) return;
    ownerWrong_ = true;
    Note(TrustProblem::Owner, sid.empty() ? texts::NoOwnerName() : SidName(sid), texts::OwnershipRight());
    if (!sid.empty()) Remember(sid);
  }

  void Everyone(std::string right) { Note(TrustProblem::Entry, SidName("S-1-1-0"), std::move(right)); }

  void Entry(const ACE_HEADER* ace) {
    if ((ace->AceFlags & INHERIT_ONLY_ACE) != 0) return;  // applies only below the object
    const AceRole role = RoleOf(ace->AceType);
    if (role == AceRole::Harmless) return;
    if (role == AceRole::Unknown || ace->AceSize < 8) {
      Note(TrustProblem::Entry, texts::UnknownEntryName(ace->AceType), texts::UnknownEntryRight());
      return;
    }
    ACCESS_MASK mask = 0;
    std::memcpy(&mask, reinterpret_cast<const BYTE*>(ace) + 4, sizeof(mask));
    mask &= ChangingRights(kind_);
    if (mask == 0) return;
    const std::vector<PSID> sids = GrantedSids(ace);
    if (sids.empty()) Note(TrustProblem::Entry, texts::UnreadableEntryName(), texts::AnyRight());
    for (PSID sid : sids) Grant(SidText(sid), mask);
  }

  TrustFinding Result() {
    if (!finding_.Trusted()) finding_.fix = texts::IcaclsFix(finding_.path, kind_, ownerWrong_, sids_);
    return finding_;
  }

 private:
  void Grant(const std::string& sid, ACCESS_MASK mask) {
    if (IsTrustedSid(sid)) return;
    Note(TrustProblem::Entry, SidName(sid), RightNames(mask, kind_));
    Remember(sid);
  }

  void Note(TrustProblem problem, std::string who, std::string right) {
    if (!finding_.Trusted()) return;
    finding_.problem = problem;
    finding_.who = std::move(who);
    finding_.right = std::move(right);
  }

  void Remember(const std::string& sid) {
    for (const std::string& known : sids_) {
      if (known == sid) return;
    }
    sids_.push_back(sid);
  }

  TrustedObject kind_;
  TrustFinding finding_;
  bool ownerWrong_ = false;
  std::vector<std::string> sids_;
};

}  // namespace

TrustFinding CheckTrust(PSECURITY_DESCRIPTOR descriptor, const std::string& path,
                        TrustedObject kind) {
  Checker checker(path, kind);
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) == FALSE) owner = nullptr;
  checker.Owner(owner);
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) == FALSE ||
      present == FALSE || dacl == nullptr) {
    checker.Everyone(texts::NoAccessListRight());
    return checker.Result();
  }
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* ace = nullptr;
    if (::GetAce(dacl, index, &ace) == FALSE) {
      checker.Everyone(texts::UnreadableAccessListRight());
      break;
    }
    checker.Entry(static_cast<const ACE_HEADER*>(ace));
  }
  return checker.Result();
}

}  // namespace platform::win32
