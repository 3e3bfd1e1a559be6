// The configuration trust check over security descriptors written as SDDL,
// and the opener that applies it to a real file.
#include "platform/win32/config_trust.h"

#include <windows.h>

#include <sddl.h>

#include <string>

#include "check.h"
#include "platform/win32/config_folder.h"
#include "platform/win32/handles.h"
#include "platform/win32/trusted_profile.h"
#include "support.h"

namespace {

using platform::win32::CheckTrust;
using platform::win32::LocalMemory;
using platform::win32::TrustedObject;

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
  const char* group;  // "" when trusted
  const char* right;  // a right the finding must name
};

const Row kRows[] = {
    {"new folder under C:",
     "O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)"
     "(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
     TrustedObject::Folder, "Authenticated Users (S-1-5-11)", "add file"},
    {"file in a new folder under C:",
     "O:BAD:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)",
     TrustedObject::File, "Authenticated Users (S-1-5-11)", "write data"},
    {"installed folder", nullptr, TrustedObject::Folder, "", ""},
    {"file in the installed folder",
     "O:BAD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)", TrustedObject::File, "", ""},
    {"Everyone write", "O:BAD:(A;;FA;;;BA)(A;;FRFW;;;WD)", TrustedObject::File,
     "Everyone (S-1-1-0)", "write data"},
    {"Users WRITE_DAC alone", "O:BAD:(A;;FA;;;BA)(A;;0x40000;;;BU)", TrustedObject::File,
     "Users (S-1-5-32-545)", "WRITE_DAC"},
    {"Users DELETE alone", "O:BAD:(A;;FA;;;BA)(A;;SD;;;BU)", TrustedObject::File,
     "Users (S-1-5-32-545)", "DELETE"},
    {"Interactive append on a file", "O:BAD:(A;;FA;;;BA)(A;;0x4;;;IU)", TrustedObject::File,
     "Interactive (S-1-5-4)", "append data"},
    {"Interactive append on a folder", "O:BAD:(A;;FA;;;BA)(A;;0x4;;;IU)",
     TrustedObject::Folder, "Interactive (S-1-5-4)", "add subfolder"},
    {"delete child on a folder", "O:BAD:(A;;FA;;;BA)(A;;0x40;;;AU)", TrustedObject::Folder,
     "Authenticated Users (S-1-5-11)", "delete child"},
    {"delete child bit on a file", "O:BAD:(A;;FA;;;BA)(A;;0x1200e9;;;AU)", TrustedObject::File,
     "", ""},
    {"Guests GENERIC_ALL", "O:BAD:(A;;GA;;;BG)", TrustedObject::File, "Guests (S-1-5-32-546)",
     "GENERIC_ALL"},
    {"Anonymous GENERIC_WRITE", "O:BAD:(A;;GW;;;AN)", TrustedObject::File,
     "Anonymous Logon (S-1-5-7)", "GENERIC_WRITE"},
    {"Network WRITE_OWNER", "O:BAD:(A;;0x80000;;;NU)", TrustedObject::File,
     "Network (S-1-5-2)", "WRITE_OWNER"},
    {"Users write attributes", "O:BAD:(A;;0x100;;;BU)", TrustedObject::File,
     "Users (S-1-5-32-545)", "write attributes"},
    {"group owner", "O:WDD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)", TrustedObject::File,
     "Everyone (S-1-1-0)", "ownership"},
    {"administrator's own account as owner",
     "O:S-1-5-21-1004336348-1177238915-682003330-500D:P(A;;FA;;;SY)(A;;FA;;;BA)"
     "(A;;FA;;;S-1-5-21-1004336348-1177238915-682003330-500)(A;;0x1200a9;;;BU)",
     TrustedObject::File, "", ""},
    {"TrustedInstaller and SYSTEM full control",
     "O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:P(A;;FA;;;SY)"
     "(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
     "(A;;0x1200a9;;;WD)",
     TrustedObject::Folder, "", ""},
    {"Wine's own default", "O:S-1-5-21-0-0-0-1000D:(A;;FA;;;SY)(A;;FA;;;S-1-5-21-0-0-0-1000)"
     "(A;;0x1200a9;;;WD)", TrustedObject::File, "", ""},
};

void DescriptorTable(wintest::T& t) {
  for (const Row& row : kRows) {
    const LocalMemory descriptor = row.sddl == nullptr
                                       ? platform::win32::ConfigurationFolderDescriptor()
                                       : FromSddl(row.sddl);
    if (!CHECK(descriptor)) continue;
    const auto finding = CheckTrust(descriptor.Get(), "c:\\Vessik", row.kind);
    const std::string label = std::string(row.name) + ": ";
    CHECK_EQ(label + finding.group, label + row.group);
    CHECK(finding.right.find(row.right) != std::string::npos);
    CHECK_EQ(finding.Trusted(), finding.fix.empty());
  }
}

// A descriptor without an access list lets everyone do everything.
void NullAccessListIsUntrusted(wintest::T& t) {
  SECURITY_DESCRIPTOR descriptor;
  CHECK(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) != FALSE);
  CHECK(::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE) != FALSE);
  const auto finding = CheckTrust(&descriptor, "c:\\Vessik\\Vessik.ini", TrustedObject::File);
  CHECK_EQ(finding.group, "Everyone (S-1-1-0)");
}

// The entry text names the file, the group, the right and the fix.
void MessageNamesFix(wintest::T& t) {
  const LocalMemory descriptor = FromSddl("O:BAD:AI(A;ID;FA;;;BA)(A;ID;0x1301bf;;;AU)");
  const auto finding = CheckTrust(descriptor.Get(), "c:\\Vessik", TrustedObject::Folder);
  const std::string text = platform::win32::UntrustedMessage("c:\\Vessik\\Vessik.ini", finding);
  for (const char* part :
       {"\"c:\\Vessik\\Vessik.ini\"", "Authenticated Users", "add file",
        "icacls \"c:\\Vessik\" /remove:g *S-1-5-11",
        "icacls \"c:\\Vessik\" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F "
        "*S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX"}) {
    if (!CHECK(text.find(part) != std::string::npos)) CHECK_EQ(text, part);
  }
}

// A file as this system's own tools leave it is read.
void DefaultFileIsRead(wintest::T& t) {
  wintest::TempDir dir;
  const std::string ini = dir.File("Vessik.ini");
  wintest::WriteTextFile(ini, "[OPTIONS]\r\nStartDelay=7\r\n");
  const platform::OpenedProfile opened = platform::win32::OpenTrustedProfile(ini);
  CHECK_EQ(opened.problem, "");
  CHECK_EQ(opened.reader->ReadString("options", "StartDelay", ""), "7");
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"descriptor_table", DescriptorTable},
                            {"null_access_list_is_untrusted", NullAccessListIsUntrusted},
                            {"message_names_fix", MessageNamesFix},
                            {"default_file_is_read", DefaultFileIsRead}});
}
