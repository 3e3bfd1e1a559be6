// The Windows bindings' texts: the trust check's findings and their fixes,
// the installer's step, the status file and the console session.
#include "texts/service_texts.h"

namespace texts {

using platform::ConfigurationCopyStep;
using platform::WinObjectKind;
using platform::WinTrustFinding;
using platform::WinTrustProblem;

namespace {

// The asterisk tells icacls that a SID follows, not an account name. Built-in group names are
// translated on localized Windows, so a SID keeps the command valid in every display language.
constexpr const char* kAdministrators = "*S-1-5-32-544";

// Quotes the path itself, so callers pass it raw; `arguments` goes in unchanged and must already
// be in the form the prompt takes.
std::string Icacls(const std::string& path, const std::string& arguments) {
  return "icacls " + CommandPromptQuoted(path) + " " + arguments;
}

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "(" + text + ")".
std::string BracketedError(std::uint32_t error) {
  std::string text = "(";
  text += ErrorNumber(error);
  text += ')';
  return text;
}

// How every refusal of the configuration begins.
std::string NotRead(const std::string& configurationPath) {
  // The path is shown as it is, not through CommandPromptQuoted, because this is prose to read and
  // not a command to paste.
  return "The configuration \"" + configurationPath + "\" is not read: ";
}

}  // namespace

std::string UntrustedConfiguration(const std::string& configurationPath,
                                   const WinTrustFinding& finding) {
  // Without this return, a trusted object would still get the "is not read" opening, with no
  // reason after it.
  if (finding.Trusted()) return std::string();
  return NotRead(configurationPath) + TrustFindingText(finding);
}

std::string ConfigurationTextNotRead(const std::string& configurationPath,
                                     const platform::UnreadableTextFacts& text) {
  return NotRead(configurationPath) + UnreadableText(text);
}

std::string TrustFindingText(const WinTrustFinding& finding) {
  const std::string head = "\"" + finding.path + "\" ";
  // Both endings stop at a colon and a blank, so that finding.fix can follow directly. With
  // `replace` set, a repair in place is not enough: Windows checks access when a file is opened,
  // so a handle opened earlier keeps its rights after the access list changes.
  const std::string action = finding.replace
                                 ? ". Whoever could change it may have written it and may still hold it "
                                   "open, so do not repair it in place: as an administrator, read it, "
                                   "then delete it and write a new one: "
                                 : ". As an administrator, run: ";
  switch (finding.problem) {
    case WinTrustProblem::Owner:
      return head + "is owned by " + finding.who + ", not by SYSTEM, Administrators or TrustedInstaller" +
             action + finding.fix;
    case WinTrustProblem::Entry:
      return head + "lets " + finding.who + " change it (" + finding.right + ")" + action + finding.fix;
    case WinTrustProblem::ReparsePoint:
      return head + "is a junction or symbolic link, which may lead anywhere. As an "
             "administrator, put a real one in its place (what the link leads to stays): " +
             finding.fix;
    // Here `right` stands alone as the reason and `who` is left out, which suits a text such as
    // "error 5" from SecurityReadError.
    case WinTrustProblem::Unreadable:
      return head + "could not be checked (" + finding.right + ")" + action + finding.fix;
    case WinTrustProblem::None:
      break;
  }
  return std::string();
}

// Worded to follow "is owned by" in TrustFindingText, as the entry names below are worded to
// follow "lets".
std::string NoOwnerName() { return "nobody (no owner)"; }

std::string OwnershipRight() { return "ownership"; }

std::string UnknownEntryName(unsigned type) { return "an entry of type " + std::to_string(type); }

std::string UnknownEntryRight() { return "any right (the type is unknown)"; }

std::string UnreadableEntryName() { return "an entry that cannot be read"; }

std::string AnyRight() { return "any right"; }

std::string NoAccessListRight() { return "full control (no access list)"; }

std::string UnreadableAccessListRight() { return "any right (an entry cannot be read)"; }

std::string SecurityReadError(std::uint32_t error) { return ErrorNumber(error); }

std::string CommandPromptQuoted(const std::string& path) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;  // written just before the current position
  // A quote closes the text: backslashes before it would escape it, so they
  // are doubled there.
  const auto close = [&] {
    quoted.append(backslashes, '\\');
    quoted += '"';
  };
  for (char c : path) {
    if (c == '%') {
      close();
      quoted += "^%\"";
    } else {
      quoted += c;
    }
    // Any other character resets the count, so only a run that touches a closing quote is doubled
    // and separators inside the path stay single. A % resets it too, since the piece opened after
    // it starts empty.
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  close();
  return quoted;
}

// (OI)(CI) passes a grant on to files and subfolders, so a file's command omits it. /grant:r
// replaces earlier explicit grants of these three SIDs only; those of other accounts remain, which
// is why IcaclsFix removes them separately.
std::string SafeAclCommand(const std::string& path, WinObjectKind kind) {
  const std::string pass = kind == WinObjectKind::File ? "" : "(OI)(CI)";
  return Icacls(path, "/inheritance:r /grant:r *S-1-5-32-544:" + pass + "F *S-1-5-18:" + pass +
                          "F *S-1-5-32-545:" + pass + "RX");
}

// The steps are joined by &&, so each runs only if the one before succeeded. Ownership comes first
// because an owner can always rewrite the access list. The result is empty for a parent folder
// with neither `setOwner` nor `sids`.
std::string IcaclsFix(const std::string& path, WinObjectKind kind, bool setOwner,
                      const std::vector<std::string>& sids) {
  std::string command;
  const auto add = [&command](const std::string& step) {
    command += (command.empty() ? "" : " && ") + step;
  };
  if (setOwner) add(Icacls(path, std::string("/setowner ") + kAdministrators));
  std::string removals;
  // The SIDs come bare and get their asterisk here: S-1-1-0 and S-1-5-11 give "/remove:g *S-1-1-0
  // *S-1-5-11". Only grants are removed; deny entries stay.
  for (const std::string& sid : sids) removals += " *" + sid;
  if (!removals.empty()) add(Icacls(path, "/remove:g" + removals));
  if (kind != WinObjectKind::ParentFolder) add(SafeAclCommand(path, kind));
  return command;
}

std::string IcaclsShowCommand(const std::string& path) { return "icacls " + CommandPromptQuoted(path); }

// rmdir without /s removes the link itself and not what it leads to. The folder mkdir then makes
// inherits its parent's access, so it still needs an owner and the safe list, but has no grants of
// its own to name.
std::string LinkReplacementFix(const std::string& path, WinObjectKind kind) {
  if (kind == WinObjectKind::File) return "del " + CommandPromptQuoted(path);
  return "rmdir " + CommandPromptQuoted(path) + " && mkdir " + CommandPromptQuoted(path) + " && " +
         IcaclsFix(path, WinObjectKind::Folder, true, {});
}

// The order matters: with &&, nothing is deleted unless the text could be shown first. /f lets del
// remove a read-only file, and notepad offers to create the file that is then missing.
std::string FileReplacementFix(const std::string& path) {
  const std::string quoted = CommandPromptQuoted(path);
  return "type " + quoted + " && del /f " + quoted + " && notepad " + quoted;
}

// No SIDs are known here, so the proposed fix only sets the owner and the safe access list.
std::string FolderNotMadeSafe(const std::string& folder, std::uint32_t error) {
  return "The folder \"" + folder + "\" could not be made safe " + BracketedError(error) +
         ". As an administrator, run: " + IcaclsFix(folder, WinObjectKind::Folder, true, {});
}

std::string FolderIsLink(const std::string& folder) {
  return "The folder \"" + folder + "\" is a junction or symbolic link, which may lead "
         "anywhere, and was not made safe. As an administrator, put a real folder in its "
         "place (what the link leads to stays): " + LinkReplacementFix(folder, WinObjectKind::Folder);
}

std::string ConfigurationNotPutInPlace(ConfigurationCopyStep step, const std::string& path,
                                       const std::string& source, std::uint32_t error) {
  std::string what;
  // Each step fills the gap before the quoted path. Copying alone names `source`, as in: copying
  // "a" to "b" failed (error 5).
  switch (step) {
    case ConfigurationCopyStep::Reading:
      what = "reading";
      break;
    case ConfigurationCopyStep::Creating:
      what = "creating";
      break;
    case ConfigurationCopyStep::Copying:
      what = "copying \"" + source + "\" to";
      break;
    case ConfigurationCopyStep::Replacing:
      what = "replacing";
      break;
  }
  return "The configuration could not be put in place: " + what + " \"" + path + "\" failed " +
         BracketedError(error) + ".";
}

std::string ServicePathNotQuoted(const std::string& name, std::uint32_t error) {
  return "The program path of the service \"" + name + "\" could not be put in quotes " +
         BracketedError(error) + ".";
}

// This and the next two texts have no capital and no full stop, so they can stand inside a longer
// sentence.
std::string NoSessionAtConsole() { return "no session is attached to the console"; }

std::string NobodyInConsoleSession(const std::string& session, std::uint32_t error) {
  return "nobody is logged on in console session " + session + " " + BracketedError(error);
}

std::string ConsoleSessionNotAsked(const std::string& session, std::uint32_t error) {
  return "console session " + session + " could not be asked who is there " + BracketedError(error);
}

std::string UserEnvironmentNotBuilt(std::uint32_t error, const std::string& commandLine) {
  return "The environment of the console user could not be built " + BracketedError(error) + "; \"" +
         commandLine + "\" gets the service's own.";
}

std::string RecoveryActionsNotSet(const std::string& name, std::uint32_t error) {
  return "The service \"" + name + "\" could not be set to restart after a failure " + BracketedError(error) + ".";
}

std::string ConfigurationNotRestored(const std::string& path, std::uint32_t error) {
  return "The configuration the install replaced could not be put back as \"" + path + "\" " +
         BracketedError(error) + ".";
}

std::string PackageStepUsage() {
  return "VessikInstallStep.exe takes /INSTALL [CONFIG], /ROLLBACK, /COMMIT or /REMOVE.";
}

}  // namespace texts
