/*
 * Tells whose a process is from two files in its /proc folder: status gives the real uid, which is
 * turned into a user name, and sessionid gives the session. The two fields are filled
 * independently, so one can be empty while the other is set.
 */
#include "platform/posix/processes/proc_process_owners.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace platform::posix {
namespace {

// The kernel's value for a process outside any audited login.
constexpr char kUnsetSession[] = "4294967295";

// A file that cannot be opened reads as an empty string, which leads to uid -1 or an empty session
// in Of.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string UserName(long uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the entry did not fit, so the buffer doubles, from 16384 to 32768 and on. Other
  // failures and unknown uids leave `found` null, and the number stands in for the name.
  while (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  return found != nullptr ? std::string(entry.pw_name) : std::to_string(uid);
}

}  // namespace

long RealUidFromStatus(const std::string& status) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream fields(line.substr(4));
    long uid = -1;
    // The line lists several ids and the real one comes first: "Uid:\t1000\t0\t0\t0" gives 1000.
    return fields >> uid ? uid : -1;
  }
  return -1;
}

ProcessOwner ProcProcessOwners::Of(std::uint32_t pid) {
  const std::string folder = procRoot_ + "/" + std::to_string(pid);
  ProcessOwner owner;
  const long uid = RealUidFromStatus(ReadSmallFile(folder + "/status"));
  if (uid >= 0) owner.user = UserName(uid);
  std::string session = ReadSmallFile(folder + "/sessionid");
  if (session != kUnsetSession) owner.session = std::move(session);
  return owner;
}

}  // namespace platform::posix
