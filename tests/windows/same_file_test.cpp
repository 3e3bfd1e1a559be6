// An entry counts a process that runs its program file however either side
// spells the file — through a junction, through a drive letter mapped to a
// folder (as subst maps one), by its 8.3 short name, through a hard link of
// the same name, with forward slashes in other letter case — and never a
// look-alike: a copy of the same name in another folder. Decided as the
// service decides it: the process table, the index and the program files.
// Wine cannot make a junction, nor map a drive letter to a folder: the host
// makes both before the test starts (with_host_link.sh).
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "check.h"
#include "platform/win32/base/system_ansi_code_page.h"
#include "platform/win32/processes/canonical_program_files.h"
#include "platform/win32/processes/toolhelp_process_table.h"
#include "supervision/command_line_rules.h"
#include "supervision/process_index.h"
#include "supervision/process_list.h"
#include "supervision/program_ref.h"
#include "support.h"

namespace {

const char kProgram[] = "Panel Tool.exe";  // long enough to have a short name

std::string ShortPath(const std::string& path) {
  char buffer[MAX_PATH] = {};
  const DWORD length = ::GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : std::string();
}

// A drive letter mapped to a folder with DefineDosDevice, as subst maps one;
// the mapping is removed again at the end of the scope.
class MappedDrive {
 public:
  explicit MappedDrive(const std::string& folder) : folder_(folder) {
    for (char letter = 'Q'; letter <= 'Y' && drive_.empty(); ++letter) {
      const std::string drive = std::string(1, letter) + ":";
      if (::GetDriveTypeA((drive + "\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
      if (::DefineDosDeviceA(0, drive.c_str(), folder.c_str())) drive_ = drive;
    }
  }
  ~MappedDrive() {
    if (!drive_.empty()) {
      ::DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive_.c_str(), folder_.c_str());
    }
  }
  MappedDrive(const MappedDrive&) = delete;
  MappedDrive& operator=(const MappedDrive&) = delete;
  // "Q:", or empty when no letter could be mapped.
  const std::string& Drive() const { return drive_; }

 private:
  std::string folder_;
  std::string drive_;
};

// The folder that holds the program, a junction to it and a drive letter
// mapped to it: made here where the system can, else the host's.
struct Layout {
  std::string folder;
  std::string link;
  std::string drive;
};

bool Visible(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The processes running now, as one check of the service lists them.
supervision::ProcessList RunningNow() {
  platform::win32::WinProcessTable table;
  supervision::ProcessList list;
  supervision::BuildProcessList(table, list);
  return list;
}

// Whether an entry with `commandLine` counts as running against `list`.
bool EntryRuns(const supervision::ProcessList& list, const std::string& commandLine) {
  const platform::win32::WinAnsiCodePage codePage;
  const supervision::WindowsCommandLineRules rules(codePage);
  supervision::ProcessIndex index(list, rules);
  platform::win32::WinProgramFiles files;
  return index.Runs(supervision::ParseProgram(commandLine, rules), files);
}

std::string NameOf(const supervision::ProcessList& list, DWORD pid) {
  for (const supervision::ProcessItem& item : list) {
    if (item.pid == pid) return item.name;
  }
  return "(not listed)";
}

// Starts the program as `startedAs` and asks every entry spelling whether it
// runs; the look-alike's entry must not.
void CountsAs(wintest::T& t, const wintest::TempDir& dir, const std::string& startedAs,
              const std::vector<std::string>& entries, const std::string& lookAlike, int n) {
  std::printf("  started as %s\n", startedAs.c_str());
  const std::string ran = dir.File("ran" + std::to_string(n));
  wintest::Child child(wintest::Quoted(startedAs) + " wait " + wintest::Quoted(ran));
  if (!CHECK(child.Started()) || !CHECK(wintest::WaitForFile(ran, 120))) return;
  const supervision::ProcessList list = RunningNow();
  std::printf("    listed as %s\n", NameOf(list, child.Pid()).c_str());
  for (const std::string& entry : entries) {
    if (!CHECK(EntryRuns(list, wintest::Quoted(entry) + " /x"))) std::printf("    not by %s\n", entry.c_str());
  }
  CHECK(!EntryRuns(list, wintest::Quoted(lookAlike)));
}

void AnySpellingOfTheFileCounts(wintest::T& t) {
  wintest::TempDir dir;
  Layout layout{dir.File("target"), dir.File("link"), {}};
  ::CreateDirectoryA(layout.folder.c_str(), nullptr);
  if (!wintest::MakeJunction(layout.link, layout.folder)) {
    layout = {Env("VESSIK_HOST_LINK_TARGET"), Env("VESSIK_HOST_FOLDER_LINK"), {}};
    if (layout.link.empty() || !wintest::IsLink(layout.link)) {
      t.Skip("no junction can be made here, and no host link was given (with_host_link.sh)");
      return;
    }
  }
  const std::string program = layout.folder + "\\" + kProgram;
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), program.c_str(), FALSE));
  const MappedDrive mapped(layout.folder);
  layout.drive = mapped.Drive();
  const bool ownDrive = !layout.drive.empty() && Visible(layout.drive + "\\" + kProgram);
  if (!ownDrive) layout.drive = Env("VESSIK_HOST_DRIVE");
  std::printf("  folder %s, junction %s, drive %s%s\n", layout.folder.c_str(), layout.link.c_str(),
              layout.drive.c_str(), ownDrive ? "" : " (the host's)");
  if (!CHECK(Visible(layout.link + "\\" + kProgram)) || !CHECK(Visible(layout.drive + "\\" + kProgram))) return;

  // The hard link stays under the mapped folder: Wine numbers a volume by
  // the drive letter it finds for a file, and the folder's is the mapped one.
  const std::string other = layout.folder + "\\other";
  ::CreateDirectoryA(other.c_str(), nullptr);
  ::CreateDirectoryA(dir.File("elsewhere").c_str(), nullptr);
  const std::string hardLink = other + "\\" + kProgram;
  const std::string lookAlike = dir.File("elsewhere\\") + kProgram;
  CHECK(::CreateHardLinkA(hardLink.c_str(), program.c_str(), nullptr));
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), lookAlike.c_str(), FALSE));
  std::string slashes = layout.link + "\\" + kProgram;
  for (char& c : slashes) c = c == '\\' ? '/' : static_cast<char>(::toupper(static_cast<unsigned char>(c)));
  const std::vector<std::string> spellings = {program, layout.link + "\\" + kProgram,
                                              layout.drive + "\\" + kProgram, ShortPath(program), hardLink};
  std::vector<std::string> entries = spellings;
  entries.push_back(slashes);
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    CountsAs(t, dir, spellings[i], entries, lookAlike, static_cast<int>(i));
  }
  ::DeleteFileA(hardLink.c_str());
  ::RemoveDirectoryA(other.c_str());
  ::DeleteFileA(program.c_str());
}

// A copy of the same name in another folder runs: its own entry counts it,
// the program's entries, however spelt, do not.
void LookAlikeDoesNotCount(wintest::T& t) {
  wintest::TempDir dir;
  ::CreateDirectoryA(dir.File("apps").c_str(), nullptr);
  ::CreateDirectoryA(dir.File("elsewhere").c_str(), nullptr);
  const std::string program = dir.File("apps\\") + kProgram;
  const std::string lookAlike = dir.File("elsewhere\\") + kProgram;
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), program.c_str(), FALSE));
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), lookAlike.c_str(), FALSE));
  const std::string ran = dir.File("ran");
  wintest::Child child(wintest::Quoted(lookAlike) + " wait " + wintest::Quoted(ran));
  if (!CHECK(child.Started()) || !CHECK(wintest::WaitForFile(ran, 120))) return;
  const supervision::ProcessList list = RunningNow();
  CHECK(EntryRuns(list, wintest::Quoted(lookAlike)));
  for (const std::string& entry : {program, ShortPath(program)}) {
    if (!CHECK(!EntryRuns(list, wintest::Quoted(entry)))) std::printf("  counted by %s\n", entry.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"any_spelling_of_the_file_counts", AnySpellingOfTheFileCounts},
                            {"look_alike_does_not_count", LookAlikeDoesNotCount}});
}
