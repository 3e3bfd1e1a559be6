// Every text of the Linux bindings once, built from facts, against the
// words the service has always written: operators and scripts search the
// journal and the check's output for them.
#include <gtest/gtest.h>

#include <string>

#include "text_case.h"
#include "texts/service_texts.h"

namespace {

using platform::FileAction;
using platform::LinuxNobodyReason;
using platform::LinuxPathFacts;
using platform::LinuxPathFault;
using platform::LinuxSeatFacts;
using platform::LinuxTrustFix;
using platform::LinuxUntrustedStep;

// Feeds made-up facts to the functions that word the service's messages and compares what comes
// back with a literal sentence. The small helpers fill the fact structs, so that a case states
// only what its sentence depends on. Four parameter lists, for trust in paths, published files,
// the console session and cgroups, pass those facts to the text functions and put each result
// beside its expected words in a TextCase. One shared test body then does the comparing. The facts
// are written here rather than read from the machine, so the cases need no particular files, users
// or sessions.
class LinuxTextsTest : public testing::TestWithParam<TextCase> {};

// The text was already built when the case was listed, so the body only compares. The comparison
// covers the whole string: a changed space, quote or full stop fails the case just as a changed
// word does. A new text needs another TextCase in one of the lists below, not another test, and
// its name must be unique within that list because GoogleTest builds the test's name from it.
TEST_P(LinuxTextsTest, ReadsAsBefore) { EXPECT_EQ(GetParam().text, GetParam().expected); }

// Leaves the other facts at their defaults, which is enough for faults whose sentence names no
// owner, mode or system error, such as "is not a folder". The helpers below start from this one
// and add the facts that their own sentences print.
LinuxPathFacts Fault(LinuxPathFault fault) {
  LinuxPathFacts facts;
  facts.fault = fault;
  return facts;
}

// The first number is the owner found, the second the owner the path should have had. Both have
// the same type, so swapping them still compiles but turns the sentence round: (1000, 0) gives
// "belongs to user 1000, not to root", while (0, 1000) gives "belongs to root, not to user 1000".
// Id 0 is expected as the word "root", other ids as "user" and the number.
LinuxPathFacts Owned(std::uint32_t owner, std::uint32_t trustedOwner) {
  LinuxPathFacts facts = Fault(LinuxPathFault::WrongOwner);
  facts.owner = owner;
  facts.trustedOwner = trustedOwner;
  return facts;
}

// `mode` as stat gives it, type bits included.
LinuxPathFacts Writable(LinuxPathFault fault, std::uint32_t mode) {
  // The fault is passed in rather than worked out from the mode, so a case must choose the one
  // that fits its bits: 0666 goes with WritableByOthers, 01775 with WritableByGroup. The sentence
  // prints the mode in octal without the type bits but keeps the sticky bit, so a folder with
  // 01775 reads "mode 1775".
  LinuxPathFacts facts = Fault(fault);
  facts.mode = mode;
  return facts;
}

// For the faults where a system call failed and there is no owner or mode to report. The words
// stand for the system's own error message and are expected unchanged in brackets after the fault,
// as in "cannot be opened (Too many levels of symbolic links)".
LinuxPathFacts OsSaid(LinuxPathFault fault, const char* words) {
  LinuxPathFacts facts = Fault(fault);
  facts.osWords = words;
  return facts;
}

// The owner is that of the entry, but the mode is that of the shared folder it stands in: (1000,
// "/tmp", kFolder | 01777) gives "belongs to user 1000 and stands in "/tmp", which others may
// write to (mode 1777)". The entry's own path is not part of these facts; where a message names
// it, the case passes it separately.
LinuxPathFacts InShared(std::uint32_t owner, const char* folder, std::uint32_t mode) {
  LinuxPathFacts facts = Fault(LinuxPathFault::OthersEntryInSharedFolder);
  facts.owner = owner;
  facts.sharedFolder = folder;
  facts.mode = mode;
  return facts;
}

// The values go in by position: seat, session, class, type, state and user id. The state is
// "online" on purpose, because the SessionNotActive case prints it. The other cases that use this
// constant print only the seat, the session or the user id, so a change to any of these values
// must be matched in the expected sentences of the Console list.
const LinuxSeatFacts kSeat{"seat0", "c1", "user", "x11", "online", 1000};

// Varies the three facts that decide whether a session counts as a user's graphical one, and keeps
// the seat, session and user id of kSeat, so the expected sentences can go on saying "session c1".
// All three arguments are plain strings, so the compiler will not notice a wrong order.
LinuxSeatFacts Session(const char* sessionClass, const char* type, const char* state) {
  return {"seat0", "c1", sessionClass, type, state, 1000};
}

// The file type bits that stat reports for a folder, in octal. They are combined with the
// permissions so that the cases show these bits being left out of the message: kFolder | 0775 is
// 0040775, yet the expected text says "mode 775".
constexpr std::uint32_t kFolder = 0040000;
// The same for a regular file: kFile | 0777 is 0100777 and must read "mode 777".
constexpr std::uint32_t kFile = 0100000;

// The expected sentences spell this path out instead of building it from the constant, so changing
// it here means changing them too.
const char* const kConfig = "/etc/vessik/Vessik.ini";

// The first cases check the bare fault phrase, the later ones the full messages that embed it and
// add a remedy chosen by LinuxTrustFix. The remedy names the path at fault, which may be a folder
// above the file: for Vessik.ini in a group-writable folder the chown names '/etc/vessik'. Paths
// are quoted for the shell, so the apostrophe in it's.ini closes the quotes, is escaped and opens
// them again, giving 'it'\''s.ini'. The "--" keeps a path from being read as an option, and "chown
// -h" changes a link itself, not its target.
INSTANTIATE_TEST_SUITE_P(
    Trust, LinuxTextsTest,
    testing::Values(
        TextCase{"NotAFolder", texts::LinuxPathFaultWhy(Fault(LinuxPathFault::NotAFolder)), "is not a folder"},
        TextCase{"NotARegularFile", texts::LinuxPathFaultWhy(Fault(LinuxPathFault::NotARegularFile)),
                 "is not a regular file"},
        TextCase{"UsersNotRoots", texts::LinuxPathFaultWhy(Owned(1000, 0)), "belongs to user 1000, not to root"},
        TextCase{"RootsNotTheServices", texts::LinuxPathFaultWhy(Owned(0, 1000)),
                 "belongs to root, not to user 1000"},
        TextCase{"WritableByOthers", texts::LinuxPathFaultWhy(Writable(LinuxPathFault::WritableByOthers, kFile | 0666)),
                 "is writable by others (mode 666)"},
        TextCase{"WritableByGroupSticky",
                 texts::LinuxPathFaultWhy(Writable(LinuxPathFault::WritableByGroup, kFolder | 01775)),
                 "is writable by its group (mode 1775)"},
        TextCase{"CannotBeResolved",
                 texts::LinuxPathFaultWhy(OsSaid(LinuxPathFault::CannotBeResolved, "Permission denied")),
                 "cannot be resolved (Permission denied)"},
        TextCase{"CannotBeOpened",
                 texts::LinuxPathFaultWhy(OsSaid(LinuxPathFault::CannotBeOpened, "Too many levels of symbolic links")),
                 "cannot be opened (Too many levels of symbolic links)"},
        TextCase{"CannotBeExamined",
                 texts::LinuxPathFaultWhy(OsSaid(LinuxPathFault::CannotBeExamined, "Permission denied")),
                 "cannot be examined (Permission denied)"},
        TextCase{"OthersEntryInSharedFolder", texts::LinuxPathFaultWhy(InShared(1000, "/tmp", kFolder | 01777)),
                 "belongs to user 1000 and stands in \"/tmp\", which others may write to (mode 1777)"},
        TextCase{"ConfigurationFolderToRoot",
                 texts::ConfigurationIgnored(
                     kConfig, {"/etc/vessik", Writable(LinuxPathFault::WritableByGroup, kFolder | 0775),
                               LinuxTrustFix::FolderToRoot}),
                 "The configuration file \"/etc/vessik/Vessik.ini\" is ignored: \"/etc/vessik\" is writable by its "
                 "group (mode 775). The file and every folder above it must belong to root and be writable by "
                 "nobody else, for example: chown root -- '/etc/vessik' && chmod go-w -- '/etc/vessik'"},
        TextCase{"ConfigurationReplaced",
                 texts::ConfigurationIgnored("/etc/vessik/it's.ini",
                                             {"/etc/vessik/it's.ini", Owned(1000, 0), LinuxTrustFix::ReplaceFile}),
                 "The configuration file \"/etc/vessik/it's.ini\" is ignored: \"/etc/vessik/it's.ini\" belongs to "
                 "user 1000, not to root. Someone else may have written it, and may still hold it open, so do not "
                 "repair it in place: read it (cat -- '/etc/vessik/it'\\''s.ini'), then, as root, delete it and make "
                 "a new one to write the configuration into: rm -f -- '/etc/vessik/it'\\''s.ini' && install -m 644 "
                 "-- /dev/null '/etc/vessik/it'\\''s.ini'"},
        TextCase{"ConfigurationEntryToRoot",
                 texts::ConfigurationIgnored("/tmp/conf/Vessik.ini",
                                             {"/tmp/conf", InShared(1000, "/tmp", kFolder | 01777),
                                              LinuxTrustFix::EntryToRoot}),
                 "The configuration file \"/tmp/conf/Vessik.ini\" is ignored: \"/tmp/conf\" belongs to user 1000 and "
                 "stands in \"/tmp\", which others may write to (mode 1777). Only root's own entries there are safe "
                 "from others, for example: chown -h root -- '/tmp/conf'"},
        TextCase{"ConfigurationTextUnreadable",
                 texts::ConfigurationTextIgnored(
                     kConfig, {platform::TextFault::HalfCharacter, platform::SavedForm::Utf16, "UTF-8"}),
                 "The configuration file \"/etc/vessik/Vessik.ini\" is ignored: it is saved as UTF-16 (\"Unicode\") "
                 "and ends in half a character, so it is read as empty. Save it again as UTF-8"},
        TextCase{"ConfigurationUnresolved",
                 texts::ConfigurationIgnored(
                     kConfig, {kConfig, OsSaid(LinuxPathFault::CannotBeResolved, "Permission denied"),
                               LinuxTrustFix::FolderToRoot}),
                 "The configuration file \"/etc/vessik/Vessik.ini\" is ignored: \"/etc/vessik/Vessik.ini\" cannot be "
                 "resolved (Permission denied). The file and every folder above it must belong to root and be "
                 "writable by nobody else, for example: chown root -- '/etc/vessik/Vessik.ini' && chmod go-w -- "
                 "'/etc/vessik/Vessik.ini'"},
        TextCase{"ProgramToRoot",
                 texts::ProgramChangeableByOthers(
                     "/opt/app/run", {"/opt/app/run", Writable(LinuxPathFault::WritableByOthers, kFile | 0777),
                                      LinuxTrustFix::ProgramToRoot}),
                 "\"/opt/app/run\" is writable by others (mode 777), so others can change what \"/opt/app/run\" runs "
                 "as the console user. Whoever could change it may have written it, and may still hold it open, so do "
                 "not repair it in place: make sure it is the program you want (or reinstall it), then, as root, "
                 "replace it with a copy that root owns and nobody else may write: install -o root -m 755 -- "
                 "'/opt/app/run' '/opt/app/run.new' && mv -f -- '/opt/app/run.new' '/opt/app/run'"},
        TextCase{"ProgramFolderToRoot",
                 texts::ProgramChangeableByOthers("/opt/app/run",
                                                  {"/opt/app", Owned(1000, 0), LinuxTrustFix::FolderToRoot}),
                 "\"/opt/app\" belongs to user 1000, not to root, so others can change what \"/opt/app/run\" runs as "
                 "the console user. The file and every folder above it must belong to root and be writable by nobody "
                 "else, for example: chown root -- '/opt/app' && chmod go-w -- '/opt/app'"}),
    TextCaseName);

// In the first five cases FileAction picks the verb, the path stands in double quotes and the
// system's words follow in brackets. The path is the one the step worked on: creating and writing
// name the ".new" file, renaming names the final file it was to replace. The later cases reuse the
// fault phrases of the Trust list with other endings. The rule here is wider than for the
// configuration file, since a published file's folders may also belong to a system account, and
// the expected words differ accordingly.
INSTANTIATE_TEST_SUITE_P(
    PublishedFiles, LinuxTextsTest,
    testing::Values(
        TextCase{"NotCreated",
                 texts::PublishedFileFailed(FileAction::Created, "/run/vessik/status.json.new",
                                            "No space left on device"),
                 "\"/run/vessik/status.json.new\" could not be created (No space left on device)"},
        TextCase{"NotExamined",
                 texts::PublishedFileFailed(FileAction::Examined, "/run/vessik", "Permission denied"),
                 "\"/run/vessik\" could not be examined (Permission denied)"},
        TextCase{"NotResolved",
                 texts::PublishedFileFailed(FileAction::Resolved, "/srv/m", "No such file or directory"),
                 "\"/srv/m\" could not be resolved (No such file or directory)"},
        TextCase{"NotWritten",
                 texts::PublishedFileFailed(FileAction::Written, "/srv/m/x.new", "Disk quota exceeded"),
                 "\"/srv/m/x.new\" could not be written (Disk quota exceeded)"},
        TextCase{"NotRenamed", texts::PublishedFileFailed(FileAction::RenamedOver, "/srv/m/x", "Is a directory"),
                 "\"/srv/m/x\" could not be renamed over (Is a directory)"},
        TextCase{"StatusFolderRefused", texts::StatusFolderRefused("/run/vessik", Owned(1000, 0)),
                 "The status folder \"/run/vessik\" belongs to user 1000, not to root; no status is written. Remove "
                 "it and restart the service: rm -rf /run/vessik"},
        TextCase{"NotAFullPath", texts::PublishedPathNotFull("metrics.txt"), "\"metrics.txt\" is not a full path"},
        TextCase{"ChangeableByOthers",
                 texts::PublishedFileChangeableByOthers(
                     {"/srv", Writable(LinuxPathFault::WritableByGroup, kFolder | 0775), LinuxTrustFix::FolderToRoot},
                     "/srv/metrics.txt"),
                 "\"/srv\" is writable by its group (mode 775), so others can change what \"/srv/metrics.txt\" holds. "
                 "It and every folder above it should belong to root or to a system account and be writable by nobody "
                 "else, for example: chown root -- '/srv' && chmod go-w -- '/srv'"},
        // A folder reached through a link can be named by whoever owns the
        // folder above it: pasted as it stands, its name runs nothing.
        TextCase{"ChangeableByOthersNamedToRun",
                 texts::PublishedFileChangeableByOthers(
                     {"/home/u/$(touch x)", Owned(1000, 0), LinuxTrustFix::FolderToRoot}, "/srv/m/metrics.txt"),
                 "\"/home/u/$(touch x)\" belongs to user 1000, not to root, so others can change what "
                 "\"/srv/m/metrics.txt\" holds. It and every folder above it should belong to root or to a system "
                 "account and be writable by nobody else, for example: chown root -- '/home/u/$(touch x)' && chmod "
                 "go-w -- '/home/u/$(touch x)'"},
        // A login account's entry in /tmp: it changes hands; /tmp stays as
        // it is.
        TextCase{"LoginAccountsEntryInTmp",
                 texts::PublishedFileChangeableByOthers(
                     {"/tmp/metrics", InShared(1000, "/tmp", kFolder | 01777), LinuxTrustFix::EntryToRoot},
                     "/tmp/metrics/vessik.prom"),
                 "\"/tmp/metrics\" belongs to user 1000 and stands in \"/tmp\", which others may write to (mode 1777), "
                 "so others can change what \"/tmp/metrics/vessik.prom\" holds. Only root's own entries there are safe "
                 "from others, for example: chown -h root -- '/tmp/metrics'"}),
    TextCaseName);

// The reason alone picks the sentence, and the facts only fill in its names: the same kSeat gives
// four different sentences under four reasons. LogindUnreachable gets empty facts because its
// sentence uses none. The cases built with Session are active, so that the class or the type is
// what rules the session out: a greeter on x11 is refused for its class, a user's tty for its
// type. The type "mir" stands for any graphical type other than x11 and wayland.
INSTANTIATE_TEST_SUITE_P(
    Console, LinuxTextsTest,
    testing::Values(
        TextCase{"LogindUnreachable", texts::WhyNobodyCounts(LinuxNobodyReason::LogindUnreachable, {}),
                 "logind cannot be asked (libsystemd.so.0 is not there)"},
        TextCase{"NoActiveSession", texts::WhyNobodyCounts(LinuxNobodyReason::NoActiveSession, kSeat),
                 "seat0 has no active session"},
        TextCase{"SessionUndescribed", texts::WhyNobodyCounts(LinuxNobodyReason::SessionUndescribed, kSeat),
                 "logind does not say what session c1 is"},
        TextCase{"SessionNotActive", texts::WhyNobodyCounts(LinuxNobodyReason::SessionNotActive, kSeat),
                 "session c1 is online, not active"},
        TextCase{"LoginScreen",
                 texts::WhyNobodyCounts(LinuxNobodyReason::LoginScreen, Session("greeter", "x11", "active")),
                 "session c1 is a login screen (class greeter)"},
        TextCase{"NotAUsersSession",
                 texts::WhyNobodyCounts(LinuxNobodyReason::NotAUsersSession,
                                        Session("background", "unspecified", "active")),
                 "session c1 is of class background, not a user's"},
        TextCase{"TextConsole",
                 texts::WhyNobodyCounts(LinuxNobodyReason::TextConsole, Session("user", "tty", "active")),
                 "session c1 is a text console (type tty)"},
        TextCase{"NotGraphical",
                 texts::WhyNobodyCounts(LinuxNobodyReason::NotGraphical, Session("user", "mir", "active")),
                 "session c1 is of type mir, neither x11 nor wayland"},
        TextCase{"UnknownAccount", texts::WhyNobodyCounts(LinuxNobodyReason::UnknownAccount, kSeat),
                 "the account of user id 1000 is unknown"}),
    TextCaseName);

// Error numbers are expected as given, without being turned into words: 110 gives "error 110".
// Most of these texts are short reasons without a closing full stop, because they can be placed
// inside a longer sentence. The last case shows it: its argument is exactly what NoSystemBus(2)
// returns, which is why the expected text has brackets within brackets. CgroupNotMade puts the
// path first, unquoted and followed by a colon, unlike the published file messages.
INSTANTIATE_TEST_SUITE_P(
    Cgroups, LinuxTextsTest,
    testing::Values(
        TextCase{"LibsystemdMissing", texts::LibsystemdMissing(), "libsystemd.so.0 is not there"},
        TextCase{"NoSystemBus", texts::NoSystemBus(2), "no system bus (error 2)"},
        TextCase{"BusRequestNotMade", texts::BusRequestNotMade(22), "the request could not be made (error 22)"},
        TextCase{"BusCallFailed", texts::BusCallFailed(110), "error 110"},
        TextCase{"ProgramNotInScope", texts::ProgramNotInScope("vessik-Panel-4242.scope"),
                 "the program did not arrive in vessik-Panel-4242.scope"},
        TextCase{"NoUnifiedHierarchy", texts::NoUnifiedCgroupHierarchy(), "no unified cgroup hierarchy"},
        TextCase{"CgroupNotMade",
                 texts::CgroupNotMade("/sys/fs/cgroup/system.slice/vessik.service/vessik-launches",
                                      "Permission denied"),
                 "/sys/fs/cgroup/system.slice/vessik.service/vessik-launches: Permission denied"},
        TextCase{"NoCgroupsOfTheirOwn", texts::NoCgroupsOfTheirOwn("no system bus (error 2)"),
                 "Started programs cannot be given cgroups of their own (no system bus (error 2)); each is followed "
                 "by a keeper process of its own instead."}),
    TextCaseName);

}  // namespace
