// How a platform writes command lines and paths: which program a configured
// command line starts, which directory it starts in, and when two process
// names are the same program. One object per path style; both are OS-free.
#pragma once

#include <string>
#include <vector>

#include "platform/ansi_code_page.h"

namespace supervision {

// A part of a process name.
enum class NamePart {
  Whole,     // the name as it stands (a full path, where it could be read)
  FileName,  // what follows its last directory separator
};

class CommandLineRules {
 public:
  virtual ~CommandLineRules() = default;

  // The program token: Windows reads the first token as CreateProcess does (a
  // quoted one without its quotes, else up to the first blank); POSIX the
  // first shell word (up to the first blank when the quotes do not balance).
  virtual std::string ProgramToken(const std::string& commandLine) const = 0;
  // The token as a process name: Windows adds ".exe" when the file name has
  // no extension; POSIX keeps it as it is.
  virtual std::string MatchName(const std::string& token) const = 0;
  // The directory part of a token; empty when it has none. Windows keeps
  // drive roots ("C:\", "C:"), a lone "\" and UNC prefixes whole, and never
  // takes the trail byte of a double-byte character for a separator.
  virtual std::string CutDirectory(const std::string& token) const = 0;
  // What follows the last directory separator of a process name.
  virtual std::string FileNamePart(const std::string& name) const = 0;
  // The spellings of the program file the command line may mean, in the
  // order they are to be tried against the file system; empty when the
  // program is known by file name alone. Windows: for an unquoted line with
  // blanks, every prefix that ends before a blank, longest first (the
  // system's own search goes shortest first and so runs C:\Program.exe when
  // somebody puts it there); else the token; each as a process name
  // (MatchName). POSIX: the token.
  virtual std::vector<std::string> ProgramCandidates(const std::string& commandLine) const = 0;
  // The words a launch hands the program, the program token first: POSIX
  // the shell-style words (none when the quotes do not balance); Windows
  // none, as CreateProcess takes the command line whole.
  virtual std::vector<std::string> ArgumentWords(const std::string& commandLine) const = 0;
  // Equal keys exactly when the platform calls two names the same, letter
  // case aside.
  virtual std::string NameKey(const std::string& name) const = 0;
  // The part of a process name that picks the processes that may run a
  // program file, before the file's identity decides which of them do.
  // Windows: the file name, as one file has many full paths (junctions,
  // drive letters mapped to folders, UNC paths, 8.3 folder names). POSIX:
  // the whole path, as /proc gives every image's path with its links
  // resolved, just as the program file is resolved.
  virtual NamePart ImageNamePart() const = 0;
};

// '\' and ':' separate, over the given ANSI code page (kept by reference).
class WindowsCommandLineRules final : public CommandLineRules {
 public:
  explicit WindowsCommandLineRules(const platform::AnsiCodePage& codePage) : codePage_(codePage) {}
  std::string ProgramToken(const std::string& commandLine) const override;
  std::string MatchName(const std::string& token) const override;
  std::string CutDirectory(const std::string& token) const override;
  std::string FileNamePart(const std::string& name) const override;
  std::vector<std::string> ProgramCandidates(const std::string& commandLine) const override;
  std::vector<std::string> ArgumentWords(const std::string&) const override { return {}; }
  std::string NameKey(const std::string& name) const override;
  NamePart ImageNamePart() const override { return NamePart::FileName; }

 private:
  std::string::size_type LastSeparator(const std::string& text) const;
  const platform::AnsiCodePage& codePage_;
};

// '/' separates; text is bytes, compared apart from ASCII letter case.
class PosixCommandLineRules final : public CommandLineRules {
 public:
  std::string ProgramToken(const std::string& commandLine) const override;
  std::string MatchName(const std::string& token) const override;
  std::string CutDirectory(const std::string& token) const override;
  std::string FileNamePart(const std::string& name) const override;
  std::vector<std::string> ProgramCandidates(const std::string& commandLine) const override;
  std::vector<std::string> ArgumentWords(const std::string& commandLine) const override;
  std::string NameKey(const std::string& name) const override;
  NamePart ImageNamePart() const override { return NamePart::Whole; }
};

}  // namespace supervision
