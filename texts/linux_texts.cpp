/*
 * Words the service's messages about Linux: paths that others could change, why nobody counts at
 * the console, and failures of the system bus and cgroups. For a path, LinuxPathFaultWhy says what
 * is wrong and LinuxTrustFixText how to put it right; the functions for the configuration,
 * programs and published files join these around the names they are given. Many results are
 * fragments without a capital or full stop, made to stand inside another sentence. Nothing here
 * keeps state or examines the system.
 */
#include <cstdio>

#include "platform/shell_words.h"
#include "texts/service_texts.h"

namespace texts {

using platform::LinuxNobodyReason;
using platform::LinuxPathFacts;
using platform::LinuxPathFault;
using platform::LinuxSeatFacts;
using platform::LinuxTrustFix;
using platform::LinuxUntrustedStep;
namespace {

// The permission bits (set-id and sticky included) as chmod takes them.
std::string OctalMode(std::uint32_t mode) {
  // The mask leaves at most four octal digits, so they fit with the terminating NUL. Three digits
  // are the least: 0022 gives "022", 04755 gives "4755".
  char text[8];
  std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Other owners are given by number, as in "user 1000"; no account is looked up, so an owner
// without an account can be named too.
std::string OwnerName(std::uint32_t owner) {
  return owner == 0 ? std::string("root") : "user " + std::to_string(owner);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// How every refusal of the configuration file begins.
std::string IgnoredConfiguration(const std::string& configPath) {
  return "The configuration file " + Quoted(configPath) + " is ignored: ";
}

// Root takes a folder over and alone may write it.
std::string ToRootCommands(const std::string& path) {
  const std::string quoted = platform::ShellQuoted(path);
  // The owner changes first: once root owns the folder, its former owner can no longer give the
  // write permission back. The "--" keeps a path that begins with a dash from being taken as an
  // option.
  return "chown root -- " + quoted + " && chmod go-w -- " + quoted;
}

}  // namespace

// Gives a phrase that begins with a verb and follows the quoted path. With owner 1000 and trusted
// owner 0 it reads "belongs to user 1000, not to root".
std::string LinuxPathFaultWhy(const LinuxPathFacts& facts) {
  switch (facts.fault) {
    case LinuxPathFault::NotAFolder: return "is not a folder";
    case LinuxPathFault::NotARegularFile: return "is not a regular file";
    case LinuxPathFault::WrongOwner:
      return "belongs to " + OwnerName(facts.owner) + ", not to " + OwnerName(facts.trustedOwner);
    case LinuxPathFault::WritableByOthers: return "is writable by others (mode " + OctalMode(facts.mode) + ")";
    case LinuxPathFault::WritableByGroup: return "is writable by its group (mode " + OctalMode(facts.mode) + ")";
    case LinuxPathFault::CannotBeResolved: return "cannot be resolved (" + facts.osWords + ")";
    case LinuxPathFault::CannotBeOpened: return "cannot be opened (" + facts.osWords + ")";
    case LinuxPathFault::CannotBeExamined: return "cannot be examined (" + facts.osWords + ")";
    // Here the mode is worded as that of the shared folder, not of the entry in it, so the two
    // must not be mixed up when the facts are filled in.
    case LinuxPathFault::OthersEntryInSharedFolder:
      return "belongs to " + OwnerName(facts.owner) + " and stands in " + Quoted(facts.sharedFolder) +
             ", which others may write to (mode " + OctalMode(facts.mode) + ")";
  }
  // Reached by a fault that has no case above, so the sentence around it still has an ending.
  return "cannot be trusted";
}

// The commands name step.path, the place where the fault lies, which can be a folder above the
// file the message is about.
std::string LinuxTrustFixText(const LinuxUntrustedStep& step) {
  const std::string quoted = platform::ShellQuoted(step.path);
  switch (step.fix) {
    case LinuxTrustFix::FolderToRoot:
      return "The file and every folder above it must belong to root and be writable by nobody else, "
             "for example: " + ToRootCommands(step.path);
    // Deleting first makes the new file a different one, so a handle still open on the old file
    // cannot change it. Copying /dev/null yields an empty file with mode 644, and "&&" makes it
    // only if the deletion succeeded.
    case LinuxTrustFix::ReplaceFile:
      // A fix in place would keep the text and the open handle of whoever
      // wrote it: it is read, then replaced.
      return "Someone else may have written it, and may still hold it open, so do not repair it in place: "
             "read it (cat -- " + quoted + "), then, as root, delete it and make a new one to "
             "write the configuration into: rm -f -- " + quoted + " && install -m 644 -- /dev/null " + quoted;
    // The -h changes a symbolic link itself; without it chown would follow the link and change the
    // owner of its target.
    case LinuxTrustFix::EntryToRoot:
      return "Only root's own entries there are safe from others, for example: chown -h root -- " + quoted;
    case LinuxTrustFix::ProgramToRoot: {
      // Taken over in place, the file would keep the handle its writer may
      // still hold open: a copy that root owns is moved over it. Its folder
      // is root's alone (else the fix would be the folder's), so the name
      // beside it is free.
      const std::string copy = platform::ShellQuoted(step.path + ".new");
      // The copy lies in the same folder, so mv is a plain rename: the name leads to the old
      // program until it leads to the finished copy. If install fails, "&&" leaves the old program
      // where it was.
      return "Whoever could change it may have written it, and may still hold it open, so do not repair it in "
             "place: make sure it is the program you want (or reinstall it), then, as root, replace it with a copy "
             "that root owns and nobody else may write: install -o root -m 755 -- " + quoted + " " + copy +
             " && mv -f -- " + copy + " " + quoted;
    }
  }
  return std::string();
}

// Both paths are named because they can differ: a file may be ignored for the sake of a folder
// above it.
std::string ConfigurationIgnored(const std::string& configPath, const LinuxUntrustedStep& step) {
  return IgnoredConfiguration(configPath) + Quoted(step.path) + " " + LinuxPathFaultWhy(step.why) + ". " +
         LinuxTrustFixText(step);
}

// UnreadableText returns an empty string for TextFault::None, so this is meant for text that has a
// fault; otherwise the sentence would end at its colon.
std::string ConfigurationTextIgnored(const std::string& configPath, const platform::UnreadableTextFacts& text) {
  return IgnoredConfiguration(configPath) + UnreadableText(text);
}

std::string ProgramChangeableByOthers(const std::string& program, const LinuxUntrustedStep& step) {
  return Quoted(step.path) + " " + LinuxPathFaultWhy(step.why) + ", so others can change what " + Quoted(program) +
         " runs as the console user. " + LinuxTrustFixText(step);
}

std::string StatusFolderRefused(const std::string& folder, const LinuxPathFacts& why) {
  return "The status folder " + Quoted(folder) + " " + LinuxPathFaultWhy(why) +
         "; no status is written. Remove it and restart the service: rm -rf " + folder;
}

std::string PublishedFileChangeableByOthers(const LinuxUntrustedStep& step, const std::string& file) {
  const std::string head = Quoted(step.path) + " " + LinuxPathFaultWhy(step.why) + ", so others can change what " +
                           Quoted(file) + " holds. ";
  // An entry in a shared folder keeps its own remedy. The other fixes give way to the advice
  // below, since a published file's folders may also belong to a system account, which
  // LinuxTrustFixText does not allow for.
  if (step.fix == LinuxTrustFix::EntryToRoot) return head + LinuxTrustFixText(step);
  return head + "It and every folder above it should belong to root or to a system account and be writable by "
                "nobody else, for example: " + ToRootCommands(step.path);
}

// Gives the reason as a clause to be set in a sentence; which fields of `seat` must be filled
// depends on the reason. A session "3" in state "closing" gives "session 3 is closing, not
// active".
std::string WhyNobodyCounts(LinuxNobodyReason reason, const LinuxSeatFacts& seat) {
  // Built before the reason is known; the cases about logind, the seat and the account do not use
  // it, so an empty session name does no harm there.
  const std::string session = "session " + seat.session;
  switch (reason) {
    case LinuxNobodyReason::LogindUnreachable: return "logind cannot be asked (" + LibsystemdMissing() + ")";
    case LinuxNobodyReason::NoActiveSession: return seat.seat + " has no active session";
    case LinuxNobodyReason::SessionUndescribed: return "logind does not say what " + session + " is";
    case LinuxNobodyReason::SessionNotActive: return session + " is " + seat.state + ", not active";
    case LinuxNobodyReason::LoginScreen: return session + " is a login screen (class greeter)";
    case LinuxNobodyReason::NotAUsersSession: return session + " is of class " + seat.sessionClass + ", not a user's";
    case LinuxNobodyReason::TextConsole: return session + " is a text console (type tty)";
    case LinuxNobodyReason::NotGraphical:
      return session + " is of type " + seat.sessionType + ", neither x11 nor wayland";
    case LinuxNobodyReason::UnknownAccount:
      return "the account of user id " + std::to_string(seat.uid) + " is unknown";
  }
  return session + " does not count";
}

std::string LibsystemdMissing() { return "libsystemd.so.0 is not there"; }

// The number is printed with its sign as it was passed: -2 gives "error -2".
std::string NoSystemBus(int error) { return "no system bus (error " + std::to_string(error) + ")"; }

std::string BusRequestNotMade(int error) {
  return "the request could not be made (error " + std::to_string(error) + ")";
}

std::string BusCallFailed(int error) { return "error " + std::to_string(error); }

std::string ProgramNotInScope(const std::string& unit) { return "the program did not arrive in " + unit; }

std::string NoUnifiedCgroupHierarchy() { return "no unified cgroup hierarchy"; }

std::string CgroupNotMade(const std::string& path, const std::string& osWords) { return path + ": " + osWords; }

// `problem` goes inside parentheses, so it should be a fragment without a full stop, such as the
// words of NoUnifiedCgroupHierarchy.
std::string NoCgroupsOfTheirOwn(const std::string& problem) {
  return "Started programs cannot be given cgroups of their own (" + problem +
         "); each is followed by a keeper process of its own instead.";
}

}  // namespace texts
