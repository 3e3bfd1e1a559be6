// Files the service publishes for others to read (its status, its metrics):
// where the status goes, a folder for it that only the service's own account
// and administrators can change, and replacing a file's content whole.
// Implemented once per OS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// What the service did to a published file or its folder when it failed
// (texts/ words it).
enum class FileAction { Created, Examined, Resolved, Written, RenamedOver, MovedOver };

// What stands at a path now, for a writer that replaces only what it wrote.
struct FileAtPath {
  enum class Kind {
    Nothing,  // nothing is there: a new file may be created
    File,     // a regular file; `head` holds its first bytes
    Other,    // a folder, a link, a device, or what cannot be read
  };
  Kind kind = Kind::Nothing;
  std::string head;
};

class PublishedFiles {
 public:
  virtual ~PublishedFiles() = default;
  // The fixed path of the status file (Linux /run/vessik/status.json,
  // Windows C:\ProgramData\Vessik\status.json).
  virtual std::string StatusPath() = 0;
  // Creates the status file's folder when missing: everyone may read it,
  // only the service's account and administrators may change it. A folder
  // already there that others could change, or a link in its place, is
  // refused. Returns empty, or the operator's text.
  virtual std::string PrepareStatusFolder() = 0;
  // Why ordinary users could change the folder `filePath` stands in, or a
  // folder above it (the configuration's own trust rule); empty when only
  // administrators can.
  virtual std::string FolderChangeableByUsers(const std::string& filePath) = 0;
  // Makes `path` hold exactly `content`, readable by everyone: writes a new
  // file beside it and renames it over the old one, so a reader sees the old
  // content or the new, never a mix. A link at `path` is replaced, never
  // followed. Returns empty, or the OS's text of what failed.
  virtual std::string Replace(const std::string& path, const std::string& content) = 0;
  // What is at `path`, a link never followed; for a regular file its first
  // `headBytes` bytes at most. Never waits on a reader of a pipe.
  virtual FileAtPath Peek(const std::string& path, std::size_t headBytes) = 0;
  // Whether `path` lies in the folder that holds `file`, or in a folder
  // below it (`file` itself included), as the OS resolves both paths (links
  // followed; on Windows, letter case and either separator). False when
  // either folder cannot be resolved.
  virtual bool InFolderOf(const std::string& path, const std::string& file) = 0;
  // The publishing process's id, written into the status so a reader can
  // tell whether its writer still runs.
  virtual std::uint32_t PublisherPid() = 0;
};

}  // namespace platform
