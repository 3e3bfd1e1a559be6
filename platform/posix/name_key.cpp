// Linux compares process names byte for byte apart from ASCII letter case.
#include "platform/name_key.h"

namespace platform {

std::string NameKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

}  // namespace platform
