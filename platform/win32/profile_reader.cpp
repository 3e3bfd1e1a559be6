/*
 * Answers INI queries by asking GetPrivateProfileStringA, keeping nothing between calls but the
 * path. Section names arrive as one zero-separated list that SplitZeroList cuts up, and values
 * arrive one at a time through a buffer of their own.
 */
#include "platform/win32/profile_reader.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::win32 {

namespace {

constexpr DWORD kSectionBufferBytes = static_cast<DWORD>(kSectionListBytes);
constexpr DWORD kValueBufferBytes = static_cast<DWORD>(kValueBytes);

class WinProfileReader final : public ProfileReader {
 public:
  explicit WinProfileReader(std::string path) : path_(std::move(path)) {}

  std::vector<std::string> ReadSections() override {
    std::vector<char> buffer(kSectionBufferBytes, '\0');
    // A null section name asks for the names of all sections instead of a value.
    const DWORD length = ::GetPrivateProfileStringA(nullptr, nullptr, "", buffer.data(),
                                                    kSectionBufferBytes, path_.c_str());
    return SplitZeroList(buffer.data(), length);
  }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) override {
    std::vector<char> buffer(kValueBufferBytes, '\0');
    const DWORD length =
        ::GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(),
                                   buffer.data(), kValueBufferBytes, path_.c_str());
    // The length leaves out the closing zero, so a value cut to fit reports one less than the
    // buffer size; the cap keeps the string inside the buffer in any case.
    return std::string(buffer.data(), std::min<DWORD>(length, kValueBufferBytes - 1));
  }

 private:
  // The names stand one after another, each ended by a zero byte; `length`
  // counts the bytes written before the list's closing zero.
  static std::vector<std::string> SplitZeroList(const char* list, DWORD length) {
    std::vector<std::string> names;
    const char* end = list + std::min<DWORD>(length, kSectionBufferBytes - 1);
    // For "A", zero, "BC", zero the length is 5: p goes from 0 to 2 to 5 and stops. A last name
    // without its zero puts p one past end, which is why the test is < and not !=.
    for (const char* p = list; p < end && *p != '\0';) {
      const std::size_t size = strnlen(p, static_cast<std::size_t>(end - p));
      names.emplace_back(p, size);
      p += size + 1;
    }
    return names;
  }

  std::string path_;
};

}  // namespace

std::unique_ptr<ProfileReader> OpenProfile(const std::string& path) {
  return std::make_unique<WinProfileReader>(path);
}

}  // namespace platform::win32
