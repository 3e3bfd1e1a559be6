// A configured program made canonical: however it is spelt (forward slashes,
// ".\" and "..", an 8.3 short name, a relative path), it resolves to the
// full long path the process table reports for the running program, and to
// its 8.3 short form.
#include "platform/win32/processes/canonical_program_files.h"

#include <windows.h>

#include <string>
#include <vector>

#include "check.h"
#include "platform/win32/processes/toolhelp_process_table.h"
#include "support.h"

namespace {

using platform::win32::WinProgramFiles;

std::string ShortPath(const std::string& path) {
  char buffer[MAX_PATH] = {};
  const DWORD length = ::GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

std::string Relative(const std::string& path) {
  char folder[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, folder);
  const std::string base = std::string(folder) + "\\";
  return wintest::SameText(path.substr(0, base.size()), base) ? path.substr(base.size()) : std::string();
}

void SpellingsResolveToTheLongFullPath(wintest::T& t) {
  wintest::TempDir dir;
  ::CreateDirectoryA(dir.File("Long Folder Name").c_str(), nullptr);
  const std::string program = dir.File("Long Folder Name\\program file.exe");
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), program.c_str(), FALSE));
  std::string slashes = program;
  for (char& c : slashes) c = c == '\\' ? '/' : c;
  const std::string dotted = dir.File("Long Folder Name\\..\\Long Folder Name\\.\\program file.exe");
  const std::string shortName = ShortPath(program);
  CHECK(!shortName.empty() && shortName != program);
  std::printf("  short form: %s\n", shortName.c_str());
  ::SetCurrentDirectoryA(dir.Path().c_str());
  WinProgramFiles files;
  for (const std::string& spelling : {program, slashes, dotted, shortName, Relative(program)}) {
    const platform::ResolvedProgram resolved = files.Resolve({spelling});
    CHECK(resolved.exists);
    if (!CHECK(wintest::SameText(resolved.path, program))) std::printf("  %s\n", spelling.c_str());
    CHECK_EQ(resolved.shortPath, shortName);  // what a process started by it may carry
    CHECK(!resolved.needsApplicationName);
  }
}

// Longest existing prefix first; a file that does not exist keeps its full path.
void CandidatesLongestFirstAndMissingFiles(wintest::T& t) {
  wintest::TempDir dir;
  ::CreateDirectoryA(dir.File("App Dir").c_str(), nullptr);
  const std::string program = dir.File("App Dir\\app.exe");
  const std::string decoy = dir.File("App.exe");
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), program.c_str(), FALSE));
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), decoy.c_str(), FALSE));
  WinProgramFiles files;
  const platform::ResolvedProgram found = files.Resolve({program + " /x", program, decoy});
  CHECK(found.exists && found.needsApplicationName);
  CHECK(wintest::SameText(found.path, program));
  const platform::ResolvedProgram missing = files.Resolve({dir.File("gone/x.exe")});
  CHECK(!missing.exists);
  CHECK(wintest::SameText(missing.path, dir.File("gone\\x.exe")));
}

// The kernel's image path of process `pid` as the process table reads it.
std::string TableImagePath(DWORD pid) {
  platform::win32::WinProcessTable table;
  const auto snapshot = table.TakeSnapshot();
  if (snapshot == nullptr) return std::string();
  platform::ProcessRecord record;
  record.pid = pid;
  const platform::ImagePath path = snapshot->ReadImagePath(record);
  return path.outcome == platform::ImagePath::Outcome::Read ? path.text : std::string();
}

// A process runs the program however it was started (its long path, its 8.3
// short path, forward slashes in other letter case, a hard link), and only
// when its image is that very file: an identical copy elsewhere does not.
// The process table reads the image path long, whatever spelling started it.
void ProcessesCountByTheFileTheyRun(wintest::T& t) {
  wintest::TempDir dir;
  ::CreateDirectoryA(dir.File("Long Folder Name").c_str(), nullptr);
  const std::string program = dir.File("Long Folder Name\\program file.exe");
  const std::string link = dir.File("Long Folder Name\\linked.exe");
  const std::string copy = dir.File("copy.exe");
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), program.c_str(), FALSE));
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), copy.c_str(), FALSE));
  CHECK(::CreateHardLinkA(link.c_str(), program.c_str(), nullptr));
  std::string slashes = program;
  for (char& c : slashes) c = c == '\\' ? '/' : static_cast<char>(::toupper(static_cast<unsigned char>(c)));
  WinProgramFiles files;
  const platform::ResolvedProgram resolved = files.Resolve({program});
  CHECK(resolved.exists && (resolved.device != 0 || resolved.inode != 0));
  struct Variant {
    std::string startedAs;
    bool runsIt;
    bool readsAsProgram;  // the table's text is the program's long path
  };
  const Variant variants[] = {{program, true, true},
                              {ShortPath(program), true, true},
                              {slashes, true, true},
                              {link, true, false},
                              {copy, false, false}};
  for (std::size_t i = 0; i < sizeof variants / sizeof variants[0]; ++i) {
    const Variant& v = variants[i];
    std::printf("  started as %s\n", v.startedAs.c_str());
    const std::string ran = dir.File("ran" + std::to_string(i));
    wintest::Child child(wintest::Quoted(v.startedAs) + " wait " + wintest::Quoted(ran));
    if (!CHECK(child.Started()) || !CHECK(wintest::WaitForFile(ran, 120))) continue;
    CHECK_EQ(files.RunsFile(child.Pid(), resolved), v.runsIt);
    const std::string text = TableImagePath(child.Pid());
    if (v.readsAsProgram && !CHECK(wintest::SameText(text, program))) std::printf("  read %s\n", text.c_str());
  }
  // A file whose identity is unknown proves nothing.
  platform::ResolvedProgram unknown = resolved;
  unknown.device = unknown.inode = 0;
  CHECK(!files.RunsFile(::GetCurrentProcessId(), unknown));
}

// A folder named with a fullwidth backslash (U+FF3C), which ANSI best-fit
// conversion turns into a real one: the process table reads '?' there, and
// the program at the look-alike path is not what the process runs.
void LookAlikeFoldersAreNotThePath(wintest::T& t) {
  wintest::TempDir dir;
  const std::wstring base(dir.Path().begin(), dir.Path().end());  // ASCII
  const std::wstring lookAlike = base + L"\\A\uFF3CB";
  CHECK(::CreateDirectoryW(lookAlike.c_str(), nullptr));
  const std::wstring image = lookAlike + L"\\helper.exe";
  const std::string helperPath = wintest::HelperPath();
  const std::wstring helper(helperPath.begin(), helperPath.end());
  CHECK(::CopyFileW(helper.c_str(), image.c_str(), FALSE));
  ::CreateDirectoryA(dir.File("A").c_str(), nullptr);
  ::CreateDirectoryA(dir.File("A\\B").c_str(), nullptr);
  const std::string real = dir.File("A\\B\\helper.exe");
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), real.c_str(), FALSE));
  char bestFit[MAX_PATH] = {};
  ::WideCharToMultiByte(CP_ACP, 0, image.c_str(), -1, bestFit, MAX_PATH, nullptr, nullptr);
  std::printf("  best fit reads it as %s\n", bestFit);

  const std::string ran = dir.File("ran");
  std::wstring commandLine = L"\"" + image + L"\" wait \"" + std::wstring(ran.begin(), ran.end()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (!CHECK(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &created))) {
    return;
  }
  const platform::win32::KernelHandle process(created.hProcess);
  const platform::win32::KernelHandle thread(created.hThread);
  if (CHECK(wintest::WaitForFile(ran, 120))) {
    const std::string text = TableImagePath(created.dwProcessId);
    std::printf("  the table reads %s\n", text.c_str());
    CHECK_EQ(text, dir.Path() + "\\A?B\\helper.exe");
    WinProgramFiles files;
    CHECK(!files.RunsFile(created.dwProcessId, files.Resolve({real})));
  }
  ::TerminateProcess(process.Get(), 0);
  ::WaitForSingleObject(process.Get(), 10000);
}

// Wine gives every file of the host user one ordinary account as owner, so a
// program anywhere is one that account could change; the text says which
// object and how to fix it.
void ProgramsOthersCanChangeAreNamed(wintest::T& t) {
  wintest::TempDir dir;
  const std::string program = dir.File("kiosk.exe");
  CHECK(::CopyFileA(wintest::HelperPath().c_str(), program.c_str(), FALSE));
  WinProgramFiles files;
  const std::string why = files.ChangeableByUsers(program);
  std::printf("  %s\n", why.c_str());
  CHECK(why.find("\"" + program + "\" is owned by") == 0);
  CHECK(why.find("icacls") != std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(
      argc, argv,
      {{"spellings_resolve_to_the_long_full_path", SpellingsResolveToTheLongFullPath},
       {"candidates_longest_first_and_missing_files", CandidatesLongestFirstAndMissingFiles},
       {"programs_others_can_change_are_named", ProgramsOthersCanChangeAreNamed},
       {"processes_count_by_the_file_they_run", ProcessesCountByTheFileTheyRun},
       {"look_alike_folders_are_not_the_path", LookAlikeFoldersAreNotThePath}});
}
