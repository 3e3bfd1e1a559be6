// The configuration as the service asks the OS for it: the INI file at its
// fixed path, opened only when no ordinary user can have changed it, and read
// as section names in file order and string values. A missing, refused or
// unreadable file reads as an empty one; the service never writes it.
// Implemented once per OS, each over the shared reader (ini_reader.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One value as the reader returns it and as the file has it.
struct ProfileValue {
  std::string value;    // what ReadString returns
  std::string written;  // the text after '=' before the reader dropped a pair
                        // of surrounding quotes; equal to `value` when it did not
};

class ProfileReader {
 public:
  virtual ~ProfileReader() = default;
  // Names of all sections in the order they stand in the file.
  virtual std::vector<std::string> ReadSections() = 0;
  // The value of `key` in the section named `section` (section names match
  // without regard to letter case), or `defaultValue` when there is none.
  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) = 0;
  // The same value with its written form; nullopt when the section has no
  // such key (an empty value is a value).
  virtual std::optional<ProfileValue> ReadValue(const std::string& section,
                                                const std::string& key) = 0;
};

// An opened configuration: a reader (never null), and what made the opener
// refuse the file, for the operator (empty when nothing did). A refused file
// reads as empty.
struct OpenedProfile {
  std::unique_ptr<ProfileReader> reader;
  std::string problem;
  // Nothing is at the path (or its folder is missing): the file reads as
  // empty without a problem.
  bool missing = false;
  // The file is there and trusted, but its text could not be converted
  // (profile_text.h): it reads as empty, and `problem` says why.
  bool unreadable = false;
  // The file is there but this process could not open it (no rights to
  // read it, or it is not a file): it reads as empty, and `problem` says
  // why. The service runs with every right and never meets this; a check
  // run by an ordinary user does.
  bool notOpened = false;
};

// Opens the reader on the file at `path`. Never fails: problems read as an
// empty file.
using ProfileOpener = std::function<OpenedProfile(const std::string& path)>;

}  // namespace platform
