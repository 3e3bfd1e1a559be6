/*
 * Scans the login settings file line by line for the lowest login uid; a file that cannot be
 * opened leaves the default in place.
 */
#include "platform/posix/trust/login_accounts.h"

#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace platform::posix {

uid_t FirstLoginUid(const std::string& loginDefs) {
  std::ifstream file(loginDefs);
  std::string line;
  uid_t found = kDefaultFirstLoginUid;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string key, value;
    // Nine digits at most, so 999999999 still fits uid_t and stoul cannot throw.
    if (!(words >> key >> value) || key != "UID_MIN" || !IsDigits(value) || value.size() > 9) continue;
    found = static_cast<uid_t>(std::stoul(value));  // the last setting counts, as for login(1)
  }
  return found;
}

bool IsSystemAccount(uid_t uid, uid_t firstLoginUid) { return uid < firstLoginUid; }

}  // namespace platform::posix
