// The configuration opener, the install step and the service's own folders
// on real files and folders.
//
// Wine keeps no owners or access lists: every file reads as owned by the
// Wine user, with that user's full control, whatever was set. So the opener
// must refuse every real file here, and it is tested so. Where a case needs
// an object that administrators own, the security reader (the one OS edge
// Wine cannot play) is replaced by one that hands out given descriptors in
// the order the opener asks for them: the parent folder, the folder, the
// file. Everything else — opening without following links, the link check,
// reading through the checked handle — is the real thing.
#include "platform/win32/trust/trusted_profile.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check.h"
#include "platform/win32/trust/config_folder.h"
#include "platform/win32/trust/own_data_folder.h"
#include "platform/win32/trust/path_trust.h"
#include "support.h"

namespace {

using platform::win32::CheckPathTrust;
using platform::win32::LocalMemory;
using platform::win32::OpenTrustedProfile;
using platform::win32::OpenTrustedProfileWith;
using platform::win32::TrustedObject;
using platform::win32::TrustProblem;

constexpr const char* kAdministrators = "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
constexpr const char* kAlices = "O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;S-1-5-21-1-2-3-1001)";

// The stand-in security reader: the next of `given` (nullptr: access
// denied), then kAdministrators.
// `beforeThird` runs when the third object (the file) is asked for.
struct GivenSecurity {
  static inline std::vector<const char*> given;
  static inline std::size_t asked = 0;
  static inline void (*beforeThird)() = nullptr;

  static void Reset(std::vector<const char*> descriptors) {
    given = std::move(descriptors);
    asked = 0;
    beforeThird = nullptr;
  }

  static LocalMemory Read(HANDLE, DWORD& error) {
    if (asked == 2 && beforeThird != nullptr) beforeThird();
    const char* sddl = asked < given.size() ? given[asked] : kAdministrators;
    ++asked;
    if (sddl == nullptr) {
      error = ERROR_ACCESS_DENIED;
      return LocalMemory();
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    error = ::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1,
                                                                   &descriptor, nullptr)
                ? ERROR_SUCCESS
                : ::GetLastError();
    return LocalMemory(descriptor);
  }
};

// A folder "Vessik" in a fresh temporary folder, with its configuration.
struct Configuration {
  wintest::TempDir dir;
  std::string folder = dir.File("Vessik");
  std::string file = folder + "\\Vessik.ini";

  Configuration() {
    ::CreateDirectoryA(folder.c_str(), nullptr);
    wintest::WriteTextFile(file, "[OPTIONS]\r\nStartDelay=7\r\n");
  }
};

platform::OpenedProfile OpenGiven(const std::string& path, std::vector<const char*> given) {
  GivenSecurity::Reset(std::move(given));
  return OpenTrustedProfileWith(path, &GivenSecurity::Read);
}

// A file as Wine leaves it belongs to an ordinary account: it is not read,
// and the entry says who owns what and how to fix it.
void WineDefaultFileIsRefused(wintest::T& t) {
  Configuration config;
  const platform::OpenedProfile opened = OpenTrustedProfile(config.file);
  CHECK(opened.problem.find("is not read") != std::string::npos);
  CHECK(opened.problem.find("not by SYSTEM, Administrators or TrustedInstaller") !=
        std::string::npos);
  CHECK(opened.problem.find("/setowner *S-1-5-32-544") != std::string::npos);
  CHECK_EQ(opened.reader->ReadString("OPTIONS", "StartDelay", "60"), "60");
  CHECK(opened.reader->ReadSections().empty());
  const auto finding = CheckPathTrust(config.file, TrustedObject::File);
  CHECK(finding.problem == TrustProblem::Owner);
}

struct Order {
  const char* name;
  std::vector<const char*> given;
  int refusedAt;  // 0 parent, 1 folder, 2 file, -1 none
};

// Each of the three objects is checked, and the entry names the one refused.
void ChecksParentFolderAndFile(wintest::T& t) {
  Configuration config;
  const std::string paths[] = {config.dir.Path(), config.folder, config.file};
  const Order orders[] = {
      {"all administrators'", {}, -1},
      {"parent a user's", {kAlices}, 0},
      {"folder a user's", {kAdministrators, kAlices}, 1},
      {"file a user's", {kAdministrators, kAdministrators, kAlices}, 2},
  };
  for (const Order& order : orders) {
    const platform::OpenedProfile opened = OpenGiven(config.file, order.given);
    const std::string label = std::string(order.name) + ": ";
    if (order.refusedAt < 0) {
      CHECK_EQ(label + opened.problem, label);
      CHECK_EQ(label + opened.reader->ReadString("options", "StartDelay", "60"), label + "7");
      continue;
    }
    const std::string named = "is not read: \"" + paths[order.refusedAt] + "\" is owned by";
    if (!CHECK(opened.problem.find(named) != std::string::npos)) CHECK_EQ(opened.problem, named);
    CHECK_EQ(label + opened.reader->ReadString("options", "StartDelay", "60"), label + "60");
    // A file someone else owns is read and replaced, never repaired in place:
    // its content is theirs, and so may be a handle they keep open.
    const std::string quoted = "\"" + config.file + "\"";
    const std::string replaced = "do not repair it in place: as an administrator, read it, then delete it and "
                                 "write a new one: type " + quoted + " && del /f " + quoted + " && notepad " + quoted;
    const bool replaces = opened.problem.find(replaced) != std::string::npos;
    CHECK_EQ(label + (replaces ? "replaced" : "repaired"), label + (order.refusedAt == 2 ? "replaced" : "repaired"));
    if (order.refusedAt == 2) CHECK(opened.problem.find("icacls") == std::string::npos);
  }
}

const std::string* gSwapFile = nullptr;

// Puts another file in the checked file's place, as someone racing the check
// would: the checked one is moved aside (it is open, so it cannot be
// replaced outright) and the other moved in.
void SwapFile() {
  const std::string other = *gSwapFile + ".other";
  wintest::WriteTextFile(other, "[OPTIONS]\r\nStartDelay=99\r\n");
  ::MoveFileA(gSwapFile->c_str(), (*gSwapFile + ".checked").c_str());
  ::MoveFileA(other.c_str(), gSwapFile->c_str());
}

// What is read is what was checked: a file put in its place after the check
// of its security is not the one read.
void ReadsTheCheckedFile(wintest::T& t) {
  Configuration config;
  gSwapFile = &config.file;
  GivenSecurity::Reset({});
  GivenSecurity::beforeThird = &SwapFile;
  const platform::OpenedProfile opened =
      OpenTrustedProfileWith(config.file, &GivenSecurity::Read);
  CHECK_EQ(opened.problem, "");
  CHECK_EQ(opened.reader->ReadString("OPTIONS", "StartDelay", "60"), "7");
  CHECK_EQ(wintest::ReadTextFile(config.file), "[OPTIONS]\r\nStartDelay=99\r\n");
}

void MissingFolderOrFileReadsEmpty(wintest::T& t) {
  wintest::TempDir dir;
  for (const std::string& path : {dir.File("Vessik\\Vessik.ini"), dir.File("Vessik.ini")}) {
    const platform::OpenedProfile opened = OpenGiven(path, {});
    CHECK_EQ(opened.problem, "");
    CHECK_EQ(opened.reader->ReadString("OPTIONS", "StartDelay", "60"), "60");
  }
}

// A link at the folder is refused, by the opener and by the install, even
// where it leads to a folder that administrators own. The link is a junction
// where the system makes one, else (Wine) the one the host made for the test
// (with_host_link.sh).
void LinkAtTheFolderIsRefused(wintest::T& t) {
  wintest::TempDir dir;
  std::string target = dir.File("elsewhere");
  std::string link = dir.File("Vessik");
  ::CreateDirectoryA(target.c_str(), nullptr);
  if (!wintest::MakeJunction(link, target)) {
    const char* hostLink = std::getenv("VESSIK_HOST_FOLDER_LINK");
    const char* hostTarget = std::getenv("VESSIK_HOST_LINK_TARGET");
    if (hostLink == nullptr || hostTarget == nullptr || !wintest::IsLink(hostLink)) {
      t.Skip("no junction can be made here, and no host link was given (with_host_link.sh)");
      return;
    }
    link = hostLink;
    target = hostTarget;
  }
  wintest::WriteTextFile(target + "\\Vessik.ini", "[OPTIONS]\r\nStartDelay=7\r\n");
  const platform::OpenedProfile opened = OpenGiven(link + "\\Vessik.ini", {});
  CHECK(opened.problem.find("\"" + link + "\" is a junction or symbolic link") !=
        std::string::npos);
  CHECK(opened.problem.find("rmdir \"" + link + "\"") != std::string::npos);
  CHECK_EQ(opened.reader->ReadString("OPTIONS", "StartDelay", "60"), "60");
  CHECK(CheckPathTrust(link, TrustedObject::Folder).problem == TrustProblem::ReparsePoint);
  const std::string installed = platform::win32::SecureConfigurationFolder(link);
  CHECK(installed.find("is a junction or symbolic link") != std::string::npos);
}

std::string Sddl(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  char* text = nullptr;
  if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "unreadable";
  }
  const LocalMemory owned(descriptor);
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          &text, nullptr)) {
    return "unconvertible";
  }
  const LocalMemory ownedText(text);
  return text;
}

// The install secures the folder but leaves a file planted there before as
// it was: still an ordinary account's, still refused.
void InstallKeepsAPlantedFileRefused(wintest::T& t) {
  Configuration config;
  const std::string before = Sddl(config.file);
  CHECK_EQ(platform::win32::SecureConfigurationFolder(config.folder), "");
  CHECK_EQ(Sddl(config.file), before);
  CHECK(CheckPathTrust(config.file, TrustedObject::File).problem == TrustProblem::Owner);
  CHECK(OpenTrustedProfile(config.file).problem.find("is not read") != std::string::npos);
}

// A file this process may not look at is not opened, which a check run by
// an ordinary user reports as such; a file it may look at and does not
// trust is refused as before.
void AFileThisProcessMayNotReadIsNotOpened(wintest::T& t) {
  const struct {
    const char* name;
    const char* file;
    bool notOpened;
  } cases[] = {
      {"access denied", nullptr, true},
      {"another owner", kAlices, false},
  };
  for (const auto& c : cases) {
    std::printf("  %s\n", c.name);
    Configuration config;
    const platform::OpenedProfile opened = OpenGiven(config.file, {kAdministrators, kAdministrators, c.file});
    CHECK_EQ(opened.notOpened, c.notOpened);
    CHECK(opened.problem.find("is not read") != std::string::npos);
    CHECK(opened.reader->ReadSections().empty());
  }
}

// The names in `folder` other than "." and "..".
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  const HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  return names;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

constexpr const char* kOwnFolder = "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// What is at the service's folder before it starts, and what the folder's
// security reads as: the service's own is kept with what it holds; anything
// else is moved aside whole, under a new name beside it, and the folder is
// made anew and empty.
void OwnFolderIsKeptAndAnyOtherMovedAside(wintest::T& t) {
  const struct {
    const char* name;
    const char* planted;  // "folder", "file" or "" (nothing)
    const char* sddl;     // what the reader says; nullptr: Wine's own answer
    bool kept;
  } cases[] = {
      {"nothing there", "", kOwnFolder, true},
      {"the service's own folder", "folder", kOwnFolder, true},
      {"a user's folder", "folder", kAlices, false},
      {"more rights than the service gives", "folder",
       "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)", false},
      {"as Wine reports every folder", "folder", nullptr, false},
      {"a file", "file", kOwnFolder, false},
  };
  for (const auto& c : cases) {
    std::printf("  %s\n", c.name);
    wintest::TempDir dir;
    const std::string folder = dir.File("Vessik");
    const std::string planted = std::string(c.planted);
    if (planted == "folder") {
      CHECK(::CreateDirectoryA(folder.c_str(), nullptr));
      wintest::WriteTextFile(folder + "\\status.json", "planted");
    } else if (planted == "file") {
      wintest::WriteTextFile(folder, "planted");
    }
    GivenSecurity::Reset({c.sddl == nullptr ? kAdministrators : c.sddl});
    const std::string problem = c.sddl == nullptr ? platform::win32::PrepareOwnFolder(folder)
                                                  : platform::win32::PrepareOwnFolder(folder, &GivenSecurity::Read);
    CHECK_EQ(problem, "");
    CHECK(IsFolder(folder));
    const std::vector<std::string> names = Names(dir.Path());
    const std::vector<std::string> inside = Names(folder);
    if (c.kept) {
      CHECK_EQ(names.size(), 1u);
      CHECK_EQ(inside.size(), planted == "folder" ? 1u : 0u);
      continue;
    }
    CHECK(inside.empty());
    if (!CHECK_EQ(names.size(), 2u)) continue;
    const std::string aside = names[0] == "Vessik" ? names[1] : names[0];
    CHECK_EQ(aside.rfind("Vessik.moved-aside.", 0), 0u);
    const std::string moved = dir.File(aside);
    CHECK_EQ(wintest::ReadTextFile(planted == "folder" ? moved + "\\status.json" : moved), "planted");
  }
}

// A folder that is not the service's own, held open by its maker without
// sharing its deletion, is never used: Windows refuses the rename (then the
// answer names the folder and nothing there changes); Wine allows it (then
// the folder is moved aside as any other, and the handle follows it there).
void AForeignFolderHeldOpenIsNeverUsed(wintest::T& t) {
  wintest::TempDir dir;
  const std::string folder = dir.File("Vessik");
  CHECK(::CreateDirectoryA(folder.c_str(), nullptr));
  wintest::WriteTextFile(folder + "\\status.json", "planted");
  const platform::win32::KernelHandle held(
      ::CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  CHECK(static_cast<bool>(held));
  GivenSecurity::Reset({kAlices});
  const std::string problem = platform::win32::PrepareOwnFolder(folder, &GivenSecurity::Read);
  if (!problem.empty()) {
    CHECK(problem.find(folder) != std::string::npos);
    CHECK_EQ(Names(dir.Path()).size(), 1u);
    CHECK_EQ(wintest::ReadTextFile(folder + "\\status.json"), "planted");
    return;
  }
  CHECK(Names(folder).empty());
  CHECK_EQ(Names(dir.Path()).size(), 2u);
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(
      argc, argv,
      {{"wine_default_file_is_refused", WineDefaultFileIsRefused},
       {"checks_parent_folder_and_file", ChecksParentFolderAndFile},
       {"reads_the_checked_file", ReadsTheCheckedFile},
       {"missing_folder_or_file_reads_empty", MissingFolderOrFileReadsEmpty},
       {"link_at_the_folder_is_refused", LinkAtTheFolderIsRefused},
       {"install_keeps_a_planted_file_refused", InstallKeepsAPlantedFileRefused},
       {"a_file_this_process_may_not_read_is_not_opened", AFileThisProcessMayNotReadIsNotOpened},
       {"own_folder_is_kept_and_any_other_moved_aside", OwnFolderIsKeptAndAnyOtherMovedAside},
       {"a_foreign_folder_held_open_is_never_used", AForeignFolderHeldOpenIsNeverUsed}});
}
