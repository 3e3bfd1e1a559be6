// Every text of the Windows bindings once, built from facts as the bindings
// pass them, against the exact text an operator reads (in the event log, the
// status, the installer's error or the check's report).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_case.h"
#include "texts/service_texts.h"

namespace {

using platform::WinObjectKind;
using platform::WinTrustFinding;
using platform::WinTrustProblem;

// A finding as the trust check leaves it: the names and the fix filled in.
WinTrustFinding Found(const std::string& path, WinTrustProblem problem, const std::string& who,
                      const std::string& right, const std::string& fix, bool replace = false) {
  // Filled by position, so the order must follow the struct's members. Who, right and fix are
  // three strings side by side: swapped, they still compile and only the expected texts would
  // tell. The replace flag changes the advice from a repair in place to reading, deleting and
  // writing anew; only the ownerless file's case sets it.
  return WinTrustFinding{path, problem, who, right, fix, replace};
}

// Each case is a name, the text as built, and the text expected. The texts are built when this is
// called, before the first comparison. The name is what a failure prints, so keep it different
// from the others. The expected side is spelled out in full, never put together from the functions
// under test, or a wrong word would appear on both sides and pass.
std::vector<TextCase> Cases() {
  // The raw strings end only at )x", so the backslashes, quotes and brackets of paths and commands
  // stand as they are read. This path lies in the folder below, and a finding may name either: the
  // first case says that the configuration is not read because of an entry on its folder.
  const std::string ini = R"x(c:\Vessik\Vessik.ini)x";
  const std::string folder = R"x(c:\Vessik)x";
  // Two users, to show that one /remove:g takes them all, each with the star that tells icacls a
  // SID follows and not a name. The same case asks for a new owner as well and so fixes the order
  // of the whole chain: owner first, then the removal, then the new list; && stops it at the first
  // step that fails.
  const std::vector<std::string> users = {"S-1-5-11", "S-1-5-21-1-2-3-1001"};
  // Made here because a finding carries its fix ready-made and the text only places it after its
  // own words. False leaves out /setowner. The kind decides the rest: a folder's grants carry
  // (OI)(CI), so that files and subfolders inherit them, a file's do not, and a parent folder gets
  // the removal alone, which leaves its other entries and its inheritance as they were.
  const std::string folderFix = texts::IcaclsFix(folder, WinObjectKind::Folder, false, {"S-1-5-11"});
  // A finding with problem None must give an empty text, so a caller can take "" as nothing to
  // say. For a failed copy the first path is the file written and the second the one read, though
  // the sentence names them the other way round: copying "D:\my.ini" to
  // "c:\Vessik\Vessik.ini.new". The other steps concern one file and pass "" for the second. A
  // command line goes between quotes as it is, which is why the one for panel.exe starts with two.
  return {
      // The findings, in the configuration's event-log entry and alone.
      {"ConfigurationEntryFinding",
       texts::UntrustedConfiguration(
           ini, Found(folder, WinTrustProblem::Entry, "Authenticated Users (S-1-5-11)",
                      "add file, add subfolder", folderFix)),
       R"x(The configuration "c:\Vessik\Vessik.ini" is not read: "c:\Vessik" lets Authenticated Users (S-1-5-11) change it (add file, add subfolder). As an administrator, run: icacls "c:\Vessik" /remove:g *S-1-5-11 && icacls "c:\Vessik" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX)x"},
      {"ConfigurationTextNotRead",
       texts::ConfigurationTextNotRead(
           ini, {platform::TextFault::MissingCharacters, platform::SavedForm::Utf16, "ANSI (code page 1252)"}),
       R"x(The configuration "c:\Vessik\Vessik.ini" is not read: it is saved as UTF-16 ("Unicode") and holds characters that ANSI (code page 1252) does not have, so it is read as empty. Replace those characters and save it as ANSI (code page 1252))x"},
      {"TrustedConfigurationSaysNothing",
       texts::UntrustedConfiguration(ini, Found(ini, WinTrustProblem::None, "", "", "")), ""},
      {"OwnerFinding",
       texts::TrustFindingText(Found(R"x(c:\)x", WinTrustProblem::Owner, "S-1-5-21-0-0-0-1000",
                                     texts::OwnershipRight(),
                                     texts::IcaclsFix(R"x(c:\)x", WinObjectKind::ParentFolder,
                                                      true, {"S-1-5-21-0-0-0-1000"}))),
       R"x("c:\" is owned by S-1-5-21-0-0-0-1000, not by SYSTEM, Administrators or TrustedInstaller. As an administrator, run: icacls "c:\\" /setowner *S-1-5-32-544 && icacls "c:\\" /remove:g *S-1-5-21-0-0-0-1000)x"},
      {"OwnerlessFileToReplace",
       texts::TrustFindingText(Found(ini, WinTrustProblem::Owner, texts::NoOwnerName(),
                                     texts::OwnershipRight(), texts::FileReplacementFix(ini), true)),
       R"x("c:\Vessik\Vessik.ini" is owned by nobody (no owner), not by SYSTEM, Administrators or TrustedInstaller. Whoever could change it may have written it and may still hold it open, so do not repair it in place: as an administrator, read it, then delete it and write a new one: type "c:\Vessik\Vessik.ini" && del /f "c:\Vessik\Vessik.ini" && notepad "c:\Vessik\Vessik.ini")x"},
      {"LinkFinding",
       texts::TrustFindingText(Found(folder, WinTrustProblem::ReparsePoint, "", "",
                                     texts::LinkReplacementFix(folder, WinObjectKind::Folder))),
       R"x("c:\Vessik" is a junction or symbolic link, which may lead anywhere. As an administrator, put a real one in its place (what the link leads to stays): rmdir "c:\Vessik" && mkdir "c:\Vessik" && icacls "c:\Vessik" /setowner *S-1-5-32-544 && icacls "c:\Vessik" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX)x"},
      {"UnreadableParentFinding",
       texts::TrustFindingText(Found(R"x(c:\)x", WinTrustProblem::Unreadable, "",
                                     texts::SecurityReadError(5),
                                     texts::IcaclsShowCommand(R"x(c:\)x"))),
       R"x("c:\" could not be checked (error 5). As an administrator, run: icacls "c:\\")x"},
      {"TrustedFindingSaysNothing",
       texts::TrustFindingText(Found(ini, WinTrustProblem::None, "", "", "")), ""},

      // Who and what a finding names where no SID or right does.
      {"NoOwner", texts::NoOwnerName(), "nobody (no owner)"},
      {"Ownership", texts::OwnershipRight(), "ownership"},
      {"UnknownEntry", texts::UnknownEntryName(22), "an entry of type 22"},
      {"UnknownEntryRight", texts::UnknownEntryRight(), "any right (the type is unknown)"},
      {"UnreadableEntry", texts::UnreadableEntryName(), "an entry that cannot be read"},
      {"AnyRight", texts::AnyRight(), "any right"},
      {"NoAccessList", texts::NoAccessListRight(), "full control (no access list)"},
      {"UnreadableAccessList", texts::UnreadableAccessListRight(),
       "any right (an entry cannot be read)"},
      {"SecurityReadError", texts::SecurityReadError(1307), "error 1307"},

      // The fixes and the quoting they share.
      {"QuotedPlain", texts::CommandPromptQuoted(folder), R"x("c:\Vessik")x"},
      {"QuotedRootDoublesItsBackslash", texts::CommandPromptQuoted(R"x(c:\)x"), R"x("c:\\")x"},
      {"QuotedPercentStandsOutside", texts::CommandPromptQuoted(R"x(c:\50%\)x"),
       R"x("c:\50"^%"\\")x"},
      {"SafeAclOnFile", texts::SafeAclCommand(ini, WinObjectKind::File),
       R"x(icacls "c:\Vessik\Vessik.ini" /inheritance:r /grant:r *S-1-5-32-544:F *S-1-5-18:F *S-1-5-32-545:RX)x"},
      {"FileFix", texts::IcaclsFix(ini, WinObjectKind::File, true, users),
       R"x(icacls "c:\Vessik\Vessik.ini" /setowner *S-1-5-32-544 && icacls "c:\Vessik\Vessik.ini" /remove:g *S-1-5-11 *S-1-5-21-1-2-3-1001 && icacls "c:\Vessik\Vessik.ini" /inheritance:r /grant:r *S-1-5-32-544:F *S-1-5-18:F *S-1-5-32-545:RX)x"},
      {"ParentFolderFixKeepsTheSystemsEntries",
       texts::IcaclsFix(R"x(c:\)x", WinObjectKind::ParentFolder, false, {"S-1-5-11"}),
       R"x(icacls "c:\\" /remove:g *S-1-5-11)x"},
      {"ShowCommand", texts::IcaclsShowCommand(R"x(c:\)x"), R"x(icacls "c:\\")x"},
      {"FileLinkFix", texts::LinkReplacementFix(ini, WinObjectKind::File),
       R"x(del "c:\Vessik\Vessik.ini")x"},
      {"FileReplacementFix", texts::FileReplacementFix(R"x(c:\A & B\x.ini)x"),
       R"x(type "c:\A & B\x.ini" && del /f "c:\A & B\x.ini" && notepad "c:\A & B\x.ini")x"},

      // The installer's step.
      {"FolderNotMadeSafe", texts::FolderNotMadeSafe(folder, 5),
       R"x(The folder "c:\Vessik" could not be made safe (error 5). As an administrator, run: icacls "c:\Vessik" /setowner *S-1-5-32-544 && icacls "c:\Vessik" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX)x"},
      {"FolderIsLink", texts::FolderIsLink(folder),
       R"x(The folder "c:\Vessik" is a junction or symbolic link, which may lead anywhere, and was not made safe. As an administrator, put a real folder in its place (what the link leads to stays): rmdir "c:\Vessik" && mkdir "c:\Vessik" && icacls "c:\Vessik" /setowner *S-1-5-32-544 && icacls "c:\Vessik" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX)x"},
      {"ConfigurationNotRead",
       texts::ConfigurationNotPutInPlace(platform::ConfigurationCopyStep::Reading,
                                         R"x(C:\e2e\missing.ini)x", "", 2),
       R"x(The configuration could not be put in place: reading "C:\e2e\missing.ini" failed (error 2).)x"},
      {"ConfigurationNotCreated",
       texts::ConfigurationNotPutInPlace(platform::ConfigurationCopyStep::Creating,
                                         R"x(c:\Vessik\Vessik.ini.new)x", "", 5),
       R"x(The configuration could not be put in place: creating "c:\Vessik\Vessik.ini.new" failed (error 5).)x"},
      {"ConfigurationNotCopied",
       texts::ConfigurationNotPutInPlace(platform::ConfigurationCopyStep::Copying,
                                         R"x(c:\Vessik\Vessik.ini.new)x", R"x(D:\my.ini)x", 112),
       R"x(The configuration could not be put in place: copying "D:\my.ini" to "c:\Vessik\Vessik.ini.new" failed (error 112).)x"},
      {"ConfigurationNotReplaced",
       texts::ConfigurationNotPutInPlace(platform::ConfigurationCopyStep::Replacing, ini, "", 32),
       R"x(The configuration could not be put in place: replacing "c:\Vessik\Vessik.ini" failed (error 32).)x"},
      {"ServicePathNotQuoted", texts::ServicePathNotQuoted("VessikNoSuchService", 1060),
       R"x(The program path of the service "VessikNoSuchService" could not be put in quotes (error 1060).)x"},

      // The status file.
      {"StatusFileNotMovedOver",
       texts::PublishedFileFailed(platform::FileAction::MovedOver, R"x(C:\ProgramData\Vessik\status.json)x",
                                  texts::ErrorNumber(32)),
       R"x("C:\ProgramData\Vessik\status.json" could not be moved over (error 32))x"},

      // The console session.
      {"NoSessionAtConsole", texts::NoSessionAtConsole(), "no session is attached to the console"},
      {"NobodyInConsoleSession", texts::NobodyInConsoleSession("1", 1008),
       "nobody is logged on in console session 1 (error 1008)"},
      {"ConsoleSessionNotAsked", texts::ConsoleSessionNotAsked("1", 1314),
       "console session 1 could not be asked who is there (error 1314)"},
      {"UserEnvironmentNotBuilt",
       texts::UserEnvironmentNotBuilt(1314, R"x("C:\Apps\panel.exe" /min)x"),
       R"x(The environment of the console user could not be built (error 1314); ""C:\Apps\panel.exe" /min" gets the service's own.)x"},
      {"RecoveryActionsNotSet", texts::RecoveryActionsNotSet("SVessik", 5),
       R"x(The service "SVessik" could not be set to restart after a failure (error 5).)x"},
      {"ConfigurationNotRestored", texts::ConfigurationNotRestored(R"x(c:\Vessik\Vessik.ini)x", 32),
       R"x(The configuration the install replaced could not be put back as "c:\Vessik\Vessik.ini" (error 32).)x"},
      {"PackageStepUsage", texts::PackageStepUsage(),
       "VessikInstallStep.exe takes /INSTALL [CONFIG], /ROLLBACK, /COMMIT or /REMOVE."},
  };
}

// One test for the whole table: a new text needs only a new case above, and its name takes the
// place of a test name.
TEST(WindowsTexts, EachTextReadsAsTheOperatorSeesIt) {
  // The loop keeps the returned vector alive until it ends, so the references into it stay valid.
  // EXPECT, not ASSERT, lets one run list all the texts that differ, which helps when a shared
  // piece such as the icacls command changes and many cases fail at once.
  for (const TextCase& c : Cases()) EXPECT_EQ(c.text, c.expected) << c.name;
}

}  // namespace
