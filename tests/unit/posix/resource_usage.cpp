/*
 * Reads the kernel's /proc/self entries afresh on each call and keeps nothing between calls, so a
 * caller compares readings it took itself.
 */
#include "resource_usage.h"

#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/base/scoped_fd.h"

namespace posix_test {
namespace {

// A "Name:   1234 kB" line of /proc/self/status.
std::size_t StatusKiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon keeps a longer name with the same beginning from matching.
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream fields(line.substr(name.size() + 1));
    std::size_t kib = 0;
    fields >> kib;
    return kib;
  }
  return 0;
}

}  // namespace

std::size_t ResidentKiB() { return StatusKiB("VmRSS"); }

std::size_t PeakResidentKiB() { return StatusKiB("VmHWM"); }

bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // The stream buffers the "5", so a write the kernel refuses shows in the returned state only
  // after this flush.
  clear.flush();
  return static_cast<bool>(clear);
}

std::size_t OpenDescriptorCount() {
  platform::posix::ScopedDir dir(::opendir("/proc/self/fd"));
  if (!dir) return 0;
  std::size_t count = 0;
  while (const dirent* entry = ::readdir(dir.Get())) {
    // Passes over "." and ".."; descriptor entries are plain numbers.
    if (entry->d_name[0] != '.') ++count;
  }
  return count - 1;  // the descriptor of the listing itself
}

}  // namespace posix_test
