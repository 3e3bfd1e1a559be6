// The trust rule over security descriptors: written as SDDL where the system
// can parse them, built entry by entry where it cannot (callback, object,
// compound and unknown entry types), and the texts made of a finding.
#include "platform/win32/trust/config_trust.h"

#include <windows.h>

#include <sddl.h>

#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "platform/win32/base/handles.h"
#include "platform/win32/trust/config_folder.h"
#include "texts/service_texts.h"

namespace {

using platform::win32::CheckTrust;
using platform::win32::LocalMemory;
using platform::win32::TrustedObject;
using platform::win32::TrustFinding;
using platform::win32::TrustProblem;

constexpr TrustedObject kFile = TrustedObject::File;
constexpr TrustedObject kFolder = TrustedObject::Folder;
constexpr TrustedObject kParent = TrustedObject::ParentFolder;

#define TI "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
#define ALICE "S-1-5-21-1-2-3-1001"

LocalMemory FromSddl(const char* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                             nullptr) == FALSE) {
    return LocalMemory();
  }
  return LocalMemory(descriptor);
}

struct Row {
  const char* name;
  const char* sddl;  // nullptr: the descriptor "/INSTALL" gives the folder
  TrustedObject kind;
  const char* who;    // "" when trusted
  const char* right;  // a right the finding must name
};

const Row kRows[] = {
    {"new folder under C:",
     "O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)"
     "(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
     kFolder, "Authenticated Users (S-1-5-11)", "add file"},
    {"file in a new folder under C:",
     "O:BAD:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)", kFile,
     "Authenticated Users (S-1-5-11)", "write data"},
    {"installed folder", nullptr, kFolder, "", ""},
    {"file in the installed folder", "O:BAD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)",
     kFile, "", ""},
    {"Everyone write", "O:BAD:(A;;FA;;;BA)(A;;FRFW;;;WD)", kFile, "Everyone (S-1-1-0)",
     "write data"},
    {"Users WRITE_DAC alone", "O:BAD:(A;;FA;;;BA)(A;;0x40000;;;BU)", kFile,
     "Users (S-1-5-32-545)", "WRITE_DAC"},
    {"Users DELETE alone", "O:BAD:(A;;FA;;;BA)(A;;SD;;;BU)", kFile, "Users (S-1-5-32-545)",
     "DELETE"},
    {"Interactive append on a file", "O:BAD:(A;;FA;;;BA)(A;;0x4;;;IU)", kFile,
     "Interactive (S-1-5-4)", "append data"},
    {"Interactive append on a folder", "O:BAD:(A;;FA;;;BA)(A;;0x4;;;IU)", kFolder,
     "Interactive (S-1-5-4)", "add subfolder"},
    {"delete child on a folder", "O:BAD:(A;;FA;;;BA)(A;;0x40;;;AU)", kFolder,
     "Authenticated Users (S-1-5-11)", "delete child"},
    {"delete child bit on a file", "O:BAD:(A;;FA;;;BA)(A;;0x1200e9;;;AU)", kFile, "", ""},
    {"Guests GENERIC_ALL", "O:BAD:(A;;GA;;;BG)", kFile, "Guests (S-1-5-32-546)", "GENERIC_ALL"},
    {"Anonymous GENERIC_WRITE", "O:BAD:(A;;GW;;;AN)", kFile, "Anonymous Logon (S-1-5-7)",
     "GENERIC_WRITE"},
    {"Network WRITE_OWNER", "O:BAD:(A;;0x80000;;;NU)", kFile, "Network (S-1-5-2)",
     "WRITE_OWNER"},
    {"Users write attributes", "O:BAD:(A;;0x100;;;BU)", kFile, "Users (S-1-5-32-545)",
     "write attributes"},
    {"Users MAXIMUM_ALLOWED", "O:BAD:(A;;0x2000000;;;BU)", kFile, "Users (S-1-5-32-545)",
     "MAXIMUM_ALLOWED"},
    {"group owner", "O:WDD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)", kFile,
     "Everyone (S-1-1-0)", "ownership"},
    // Allowed are SYSTEM, Administrators and TrustedInstaller, not whoever
    // else may be an administrator today.
    {"administrator's own account as owner",
     "O:S-1-5-21-1004336348-1177238915-682003330-500D:P(A;;FA;;;SY)(A;;FA;;;BA)"
     "(A;;0x1200a9;;;BU)",
     kFile, "S-1-5-21-1004336348-1177238915-682003330-500", "ownership"},
    {"user-owned file with only her full control", "O:" ALICE "D:P(A;;FA;;;" ALICE ")", kFile,
     ALICE, "ownership"},
    {"a user's write entry on an administrators' file",
     "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x2;;;" ALICE ")", kFile, ALICE, "write data"},
    {"CONSOLE LOGON write", "O:BAD:(A;;FA;;;BA)(A;;0x2;;;S-1-2-1)", kFile,
     "CONSOLE LOGON (S-1-2-1)", "write data"},
    {"LOCAL append", "O:BAD:(A;;FA;;;BA)(A;;0x4;;;S-1-2-0)", kFile, "LOCAL (S-1-2-0)",
     "append data"},
    {"This Organization attributes", "O:BAD:(A;;FA;;;BA)(A;;0x110;;;S-1-5-15)", kFile,
     "This Organization (S-1-5-15)", "write extended attributes, write attributes"},
    {"Local account DELETE", "O:BAD:(A;;FA;;;BA)(A;;SD;;;S-1-5-113)", kFolder,
     "Local account (S-1-5-113)", "DELETE"},
    {"TrustedInstaller owner", "O:" TI "D:P(A;;FA;;;" TI ")(A;;FA;;;SY)(A;;0x1200a9;;;BU)",
     kFile, "", ""},
    {"TrustedInstaller and SYSTEM full control",
     "O:" TI "D:P(A;;FA;;;SY)(A;;FA;;;" TI ")(A;;0x1200a9;;;WD)", kFolder, "", ""},
    {"SYSTEM owner", "O:SYD:P(A;;FA;;;SY)(A;;FA;;;BA)", kFile, "", ""},
    {"deny entries only", "O:BAD:(D;;FA;;;WD)(D;;FA;;;BU)", kFile, "", ""},
    {"deny before an allow for Users", "O:BAD:(D;;FA;;;BU)(A;;FA;;;BU)", kFile,
     "Users (S-1-5-32-545)", "write data"},
    {"inherit-only write entry for Users", "O:BAD:P(A;;FA;;;SY)(A;OICIIO;FA;;;BU)", kFolder, "",
     ""},
    {"empty access list", "O:BAD:P", kFile, "", ""},
    {"Wine's own default", "O:S-1-5-21-0-0-0-1000D:(A;;FA;;;SY)(A;;FA;;;S-1-5-21-0-0-0-1000)"
     "(A;;0x1200a9;;;WD)", kFile, "S-1-5-21-0-0-0-1000", "ownership"},
    // C:\ as Windows sets it up: every user may make folders there, and
    // owns what she makes, but cannot remove or rename another's folder.
    {"stock C:",
     "O:" TI "D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"
     "(A;OICIIO;SDGXGWGR;;;AU)(A;;0x4;;;AU)",
     kParent, "", ""},
    {"C: where Users add files and folders", "O:BAD:(A;OICI;FA;;;BA)(A;;0x1200af;;;BU)", kParent,
     "", ""},
    {"modify on C: itself", "O:SYD:(A;OICI;FA;;;SY)(A;;0x1301bf;;;AU)", kParent, "", ""},
    {"C: with delete child for users", "O:SYD:(A;OICI;FA;;;SY)(A;;0x40;;;AU)", kParent,
     "Authenticated Users (S-1-5-11)", "delete child"},
    {"C: with WRITE_DAC for Users", "O:SYD:(A;OICI;FA;;;SY)(A;;0x40000;;;BU)", kParent,
     "Users (S-1-5-32-545)", "WRITE_DAC"},
    {"C: owned by a user", "O:" ALICE "D:(A;OICI;FA;;;SY)", kParent, ALICE, "ownership"},
};

void CheckRow(wintest::T& t, const std::string& name, const TrustFinding& finding,
              const char* who, const char* right) {
  const std::string label = name + ": ";
  CHECK_EQ(label + finding.who, label + who);
  if (!CHECK(finding.right.find(right) != std::string::npos)) {
    CHECK_EQ(label + finding.right, label + right);
  }
  CHECK_EQ(label + (finding.Trusted() ? "trusted" : "refused"),
           label + (*who == '\0' ? "trusted" : "refused"));
  CHECK_EQ(finding.Trusted(), finding.fix.empty());
}

void DescriptorTable(wintest::T& t) {
  for (const Row& row : kRows) {
    const LocalMemory descriptor = row.sddl == nullptr
                                       ? platform::win32::ConfigurationFolderDescriptor()
                                       : FromSddl(row.sddl);
    if (!CHECK(descriptor)) {
      CHECK_EQ(std::string("unparsed: ") + row.name, "");
      continue;
    }
    CheckRow(t, row.name, CheckTrust(descriptor.Get(), "c:\\Vessik", row.kind), row.who,
             row.right);
  }
}

// An entry laid out byte by byte: the system's SDDL parser under test does
// not know every type, and an unknown type cannot be written as SDDL at all.
struct RawEntry {
  const char* name;
  BYTE type;
  BYTE flags;
  DWORD mask;
  std::vector<const char*> sids;  // two for a compound entry
  DWORD objectFlags;              // object types: which GUIDs follow
  TrustedObject kind;
  const char* who;
  const char* right;
};

std::vector<BYTE> SidBytes(const char* text) {
  PSID sid = nullptr;
  if (::ConvertStringSidToSidA(text, &sid) == FALSE) return {};
  const LocalMemory owned(sid);
  const auto* bytes = static_cast<const BYTE*>(sid);
  return std::vector<BYTE>(bytes, bytes + ::GetLengthSid(sid));
}

std::vector<BYTE> EntryBytes(const RawEntry& entry) {
  std::vector<BYTE> body(4, 0);  // the header, filled in below
  const auto* mask = reinterpret_cast<const BYTE*>(&entry.mask);
  body.insert(body.end(), mask, mask + 4);
  if (entry.type == 0x05 || entry.type == 0x0B) {  // object types
    const auto* flags = reinterpret_cast<const BYTE*>(&entry.objectFlags);
    body.insert(body.end(), flags, flags + 4);
    if (entry.objectFlags & ACE_OBJECT_TYPE_PRESENT) body.insert(body.end(), 16, 0x11);
    if (entry.objectFlags & ACE_INHERITED_OBJECT_TYPE_PRESENT) body.insert(body.end(), 16, 0x22);
  } else if (entry.type == 0x04) {  // compound: impersonation, reserved
    body.insert(body.end(), {1, 0, 0, 0});
  }
  for (const char* sid : entry.sids) {
    const std::vector<BYTE> bytes = SidBytes(sid);
    body.insert(body.end(), bytes.begin(), bytes.end());
  }
  if (entry.type == 0x09) body.insert(body.end(), {'a', 'r', 't', 'x'});  // callback data
  while (body.size() % 4 != 0) body.push_back(0);
  body[0] = entry.type;
  body[1] = entry.flags;
  body[2] = static_cast<BYTE>(body.size() & 0xff);
  body[3] = static_cast<BYTE>(body.size() >> 8);
  return body;
}

// Owner Administrators; SYSTEM full control, then the entry under test.
TrustFinding CheckRawEntry(const RawEntry& entry) {
  const std::vector<BYTE> tested = EntryBytes(entry);
  std::vector<BYTE> acl(sizeof(ACL) + 64 + tested.size(), 0);
  auto* list = reinterpret_cast<PACL>(acl.data());
  ::InitializeAcl(list, static_cast<DWORD>(acl.size()), ACL_REVISION_DS);
  const std::vector<BYTE> system = SidBytes("S-1-5-18");
  ::AddAccessAllowedAce(list, ACL_REVISION_DS, FILE_ALL_ACCESS,
                        const_cast<BYTE*>(system.data()));
  std::vector<BYTE> entries = tested;
  ::AddAce(list, ACL_REVISION_DS, MAXDWORD, entries.data(), static_cast<DWORD>(entries.size()));
  SECURITY_DESCRIPTOR descriptor;
  ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  std::vector<BYTE> owner = SidBytes("S-1-5-32-544");
  ::SetSecurityDescriptorOwner(&descriptor, owner.data(), FALSE);
  ::SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE);
  return CheckTrust(&descriptor, "c:\\Vessik\\Vessik.ini", entry.kind);
}

const RawEntry kRawEntries[] = {
    {"callback allow for Users", 0x09, 0, FILE_WRITE_DATA, {"S-1-5-32-545"}, 0, kFile,
     "Users (S-1-5-32-545)", "write data"},
    {"callback allow for SYSTEM", 0x09, 0, FILE_ALL_ACCESS, {"S-1-5-18"}, 0, kFile, "", ""},
    {"inherit-only callback allow", 0x09, OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE, FILE_ALL_ACCESS,
     {"S-1-5-32-545"}, 0, kFolder, "", ""},
    {"object allow without GUIDs", 0x05, 0, DELETE, {"S-1-5-11"}, 0, kFile,
     "Authenticated Users (S-1-5-11)", "DELETE"},
    {"object allow with both GUIDs", 0x05, 0, WRITE_DAC, {"S-1-2-1"},
     ACE_OBJECT_TYPE_PRESENT | ACE_INHERITED_OBJECT_TYPE_PRESENT, kFile,
     "CONSOLE LOGON (S-1-2-1)", "WRITE_DAC"},
    {"callback object allow", 0x0B, 0, FILE_APPEND_DATA, {"S-1-1-0"}, ACE_OBJECT_TYPE_PRESENT,
     kFolder, "Everyone (S-1-1-0)", "add subfolder"},
    {"compound allow, SYSTEM for Users", 0x04, 0, GENERIC_WRITE, {"S-1-5-18", "S-1-5-32-545"}, 0,
     kFile, "Users (S-1-5-32-545)", "GENERIC_WRITE"},
    {"callback deny for Everyone", 0x0A, 0, FILE_ALL_ACCESS, {"S-1-1-0"}, 0, kFile, "", ""},
    {"object deny for Everyone", 0x06, 0, FILE_ALL_ACCESS, {"S-1-1-0"}, 0, kFile, "", ""},
    {"unknown type", 0x30, 0, 0, {"S-1-5-18"}, 0, kFile, "an entry of type 48", "any right"},
    {"object allow too short for its SID", 0x05, 0, DELETE, {},
     ACE_OBJECT_TYPE_PRESENT | ACE_INHERITED_OBJECT_TYPE_PRESENT, kFile,
     "an entry that cannot be read", "any right"},
};

void RawEntryTable(wintest::T& t) {
  for (const RawEntry& entry : kRawEntries) {
    CheckRow(t, entry.name, CheckRawEntry(entry), entry.who, entry.right);
  }
}

// A descriptor without an access list, or with a NULL one, lets everyone do
// everything.
void NoAccessListIsUntrusted(wintest::T& t) {
  for (const BOOL present : {TRUE, FALSE}) {
    SECURITY_DESCRIPTOR descriptor;
    CHECK(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) != FALSE);
    std::vector<BYTE> owner = SidBytes("S-1-5-32-544");
    CHECK(::SetSecurityDescriptorOwner(&descriptor, owner.data(), FALSE) != FALSE);
    CHECK(::SetSecurityDescriptorDacl(&descriptor, present, nullptr, FALSE) != FALSE);
    const auto finding = CheckTrust(&descriptor, "c:\\Vessik\\Vessik.ini", kFile);
    CHECK_EQ(finding.who, "Everyone (S-1-1-0)");
    CHECK_EQ(finding.right, "full control (no access list)");
  }
}

void CheckParts(wintest::T& t, const std::string& text, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (!CHECK(text.find(part) != std::string::npos)) CHECK_EQ(text, part);
  }
}

std::string MessageFor(const char* sddl, const char* path, TrustedObject kind) {
  const LocalMemory descriptor = FromSddl(sddl);
  if (!descriptor) return "unparsed";
  return texts::UntrustedConfiguration("c:\\Vessik\\Vessik.ini",
                                        CheckTrust(descriptor.Get(), path, kind));
}

// The entry text names the file, who, the right and one fix for all of it.
void MessageNamesFix(wintest::T& t) {
  CheckParts(t, MessageFor("O:BAD:AI(A;ID;FA;;;BA)(A;ID;0x1301bf;;;AU)", "c:\\Vessik", kFolder),
             {"The configuration \"c:\\Vessik\\Vessik.ini\" is not read: \"c:\\Vessik\" lets "
              "Authenticated Users (S-1-5-11) change it (add file, add subfolder",
              "As an administrator, run: icacls \"c:\\Vessik\" /remove:g *S-1-5-11 && "
              "icacls \"c:\\Vessik\" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F "
              "*S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX"});
  CheckParts(t,
             MessageFor("O:" ALICE "D:P(A;;FA;;;" ALICE ")(A;;0x2;;;S-1-2-1)",
                        "c:\\Vessik\\Vessik.ini", kFile),
             {"\"c:\\Vessik\\Vessik.ini\" is owned by " ALICE
              ", not by SYSTEM, Administrators or TrustedInstaller. As an administrator, run: "
              "icacls \"c:\\Vessik\\Vessik.ini\" /setowner *S-1-5-32-544 && "
              "icacls \"c:\\Vessik\\Vessik.ini\" /remove:g *" ALICE " *S-1-2-1 && "
              "icacls \"c:\\Vessik\\Vessik.ini\" /inheritance:r /grant:r *S-1-5-32-544:F "
              "*S-1-5-18:F *S-1-5-32-545:RX"});
  // On C:\ only the offending grant goes; the root's trailing backslash is
  // doubled so that the quote still closes the path.
  CheckParts(t, MessageFor("O:SYD:(A;OICI;FA;;;SY)(A;;0x40;;;AU)", "c:\\", kParent),
             {"\"c:\\\" lets Authenticated Users (S-1-5-11) change it (delete child). As an "
              "administrator, run: icacls \"c:\\\\\" /remove:g *S-1-5-11"});
  CHECK(MessageFor("O:SYD:(A;OICI;FA;;;SY)(A;;0x40;;;AU)", "c:\\", kParent).find("inheritance") ==
        std::string::npos);
}

// How the command prompt, and then the program's own argument parsing, read
// one line typed at the prompt: commands split at an unquoted "&&"; in each,
// double quotes group and vanish, a caret outside them keeps the next
// character, backslashes before a quote are halved, and %NAME% would be
// expanded wherever it stands (so a % must follow a caret outside the
// quotes). False when the line holds anything the prompt would act on
// beyond running the commands: a lone &, |, <, >, an unescaped % or an
// unclosed quote.
bool PromptWords(const std::string& line, std::vector<std::vector<std::string>>& commands) {
  commands.assign(1, {});
  std::string word;
  bool inWord = false, quoted = false;
  const auto endWord = [&] {
    if (inWord) commands.back().push_back(word);
    word.clear();
    inWord = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '%') return false;  // a caret outside the quotes takes it below
    if (c == '\\') {
      const std::size_t end = line.find_first_not_of('\\', i);
      const std::size_t run = (end == std::string::npos ? line.size() : end) - i;
      if (i + run < line.size() && line[i + run] == '"') {
        if (run % 2 != 0) return false;  // an escaped quote: never meant here
        word.append(run / 2, '\\');
      } else {
        word.append(run, '\\');
      }
      inWord = true;
      i += run - 1;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (quoted) {
      word += c;
    } else if (c == '^' && i + 1 < line.size()) {
      word += line[++i];
      inWord = true;
    } else if (c == ' ') {
      endWord();
    } else if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') {
      endWord();
      commands.emplace_back();
      ++i;
    } else if (std::string("&|<>^").find(c) != std::string::npos) {
      return false;
    } else {
      word += c;
      inWord = true;
    }
  }
  endWord();
  return !quoted;
}

// Every command of every fix can be pasted at the prompt as it stands: the
// words it passes are the commands' own and the path itself, whatever the
// path holds (blanks, &, |, parentheses, carets, percent signs).
void FixCommandsAreSafeToPaste(wintest::T& t) {
  const std::string paths[] = {
      "c:\\Vessik\\Vessik.ini", "c:\\", "c:\\Program Files (x86)\\A & B\\app.exe",
      "c:\\x\\100%PATH%done\\a.exe", "c:\\a|b>c<d^e\\f.exe", "c:\\%\\", "c:\\50%% off\\"};
  const std::vector<std::string> sids = {"S-1-5-11", "S-1-5-21-1-2-3-1001"};
  for (const std::string& path : paths) {
    const std::string fixes[] = {
        texts::IcaclsFix(path, kFile, true, sids),
        texts::IcaclsFix(path, kFolder, true, sids),
        texts::IcaclsFix(path, kParent, true, sids),
        texts::LinkReplacementFix(path, kFile),
        texts::LinkReplacementFix(path, kFolder),
        texts::FileReplacementFix(path),
    };
    for (const std::string& fix : fixes) {
      std::vector<std::vector<std::string>> commands;
      if (!CHECK(PromptWords(fix, commands))) {
        CHECK_EQ(fix, "a line the prompt reads as it is meant");
        continue;
      }
      for (const std::vector<std::string>& words : commands) {
        const bool known = !words.empty() &&
                           std::string(" icacls del rmdir mkdir type notepad ").find(" " + words[0] + " ") !=
                               std::string::npos;
        if (!CHECK(known)) CHECK_EQ(fix, "commands the fix means to run");
        for (std::size_t i = 1; i < words.size(); ++i) {
          const std::string& w = words[i];
          // A path, or a switch or grant of the command's own (no path in it).
          const bool own = w == path || ((w[0] == '/' || w[0] == '*') && w.find('\\') == std::string::npos);
          if (!CHECK(own)) CHECK_EQ(w + "   in   " + fix, path);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"descriptor_table", DescriptorTable},
                            {"raw_entry_table", RawEntryTable},
                            {"no_access_list_is_untrusted", NoAccessListIsUntrusted},
                            {"message_names_fix", MessageNamesFix},
                            {"fix_commands_are_safe_to_paste", FixCommandsAreSafeToPaste}});
}
