#include "platform/win32/processes/process_visibility.h"

#include <windows.h>

namespace platform::win32 {
namespace {

// The SID allocated by AllocateAndInitializeSid, freed with FreeSid.
class AdministratorsSid {
 public:
  AdministratorsSid() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                    0, &sid_)) {
      sid_ = nullptr;
    }
  }
  ~AdministratorsSid() {
    if (sid_ != nullptr) ::FreeSid(sid_);
  }
  AdministratorsSid(const AdministratorsSid&) = delete;
  AdministratorsSid& operator=(const AdministratorsSid&) = delete;
  PSID Get() const { return sid_; }

 private:
  PSID sid_ = nullptr;
};

}  // namespace

// CheckTokenMembership with no token asks about this thread's effective
// token, with deny-only groups not counted: the question UAC answers too.
bool SeesEveryProcess() {
  const AdministratorsSid administrators;
  BOOL member = FALSE;
  if (administrators.Get() == nullptr) return false;
  if (!::CheckTokenMembership(nullptr, administrators.Get(), &member)) return false;
  return member != FALSE;
}

}  // namespace platform::win32
