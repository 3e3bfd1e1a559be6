#include "findings.h"

#include <map>

#include "check_texts.h"
#include "supervision/hang_seconds.h"
#include "supervision/supervision_tick.h"

namespace check {
namespace {

void NoProgram(const EntryReport& entry, std::vector<Warning>& out) {
  if (!entry.token.empty()) return;
  out.push_back({entry.name, entry.hasExe ? ExeNamesNoProgram(entry.name) : NoExeKey(entry.name)});
}

// The reader drops one pair of enclosing quotes even when they are not a
// pair around one path: "C:\a b\x.exe" "y z" then reads as
// C:\a b\x.exe" "y z, which starts another program.
void QuotesDropped(const EntryReport& entry, std::vector<Warning>& out) {
  if (entry.written == entry.commandLine || entry.written.empty()) return;
  if (entry.commandLine.find(entry.written.front()) == std::string::npos) return;
  out.push_back({entry.name, EnclosingQuotesDropped(entry.name, entry.written, entry.commandLine)});
}

// For an unquoted path with blanks none of whose spellings exists, the
// service names the whole path to the system, so the launch fails as for a
// missing file instead of running a shorter path somebody may put there.
void FileMissing(const EntryReport& entry, std::vector<Warning>& out) {
  if (entry.programFile.empty() || entry.fileExists) return;
  out.push_back({entry.name, entry.unquotedBlanks
                                 ? UnquotedProgramFileMissing(entry.name, entry.programFile, entry.shortestPrefix)
                                 : ProgramFileMissing(entry.name, entry.programFile)});
}

// Only the Windows rules try more than one spelling: for an unquoted line
// with blanks, longest first. Arguments alone change nothing; a longer path
// than the token does: the service runs a file the token does not name.
void UnquotedBlanks(const EntryReport& entry, const CheckedEntry& checked,
                    const supervision::CommandLineRules& rules, std::vector<Warning>& out) {
  if (!checked.tokenFile) return;
  const platform::ResolvedProgram& token = *checked.tokenFile;
  if (token.exists && rules.NameKey(token.path) == rules.NameKey(entry.programFile)) return;
  out.push_back({entry.name, UnquotedPathWithBlanks(entry.name, entry.programFile)});
}

// Two entries for one program: each keeps its own launch running, but a
// process of that program that the service did not start for one of them
// counts for both.
std::string ProgramKey(const EntryReport& entry, const supervision::CommandLineRules& rules) {
  if (!entry.programFile.empty()) return "file:" + rules.NameKey(entry.programFile);
  if (entry.byFileName) return "name:" + rules.NameKey(entry.matchName);
  return {};
}

void SameProgram(const EntryReport& entry, const std::string& key,
                 std::map<std::string, std::string>& seen, std::vector<Warning>& out) {
  if (key.empty()) return;
  const auto [earlier, added] = seen.emplace(key, entry.name);
  if (added) return;
  const std::string shown = entry.programFile.empty() ? entry.matchName : entry.programFile;
  out.push_back({entry.name, SameProgramAsEarlier(entry.name, earlier->second, shown)});
}

// A HangSeconds the service reads as off, although something is written.
void HangSecondsIgnored(const EntryReport& entry, std::vector<Warning>& out) {
  if (!entry.hangSecondsText) return;
  const supervision::HangSecondsProblem problem = supervision::HangSecondsProblemOf(*entry.hangSecondsText);
  if (problem == supervision::HangSecondsProblem::None) return;
  out.push_back({entry.name, HangSecondsOff(entry.name, *entry.hangSecondsText,
                                            problem == supervision::HangSecondsProblem::BelowMinimum,
                                            supervision::kMinimumHangSeconds)});
}

}  // namespace

std::vector<Warning> FindWarnings(const std::vector<CheckedEntry>& entries, const Report& report,
                                  platform::ProgramFiles& files,
                                  const supervision::CommandLineRules& rules) {
  std::vector<Warning> out;
  if (report.file != Report::File::Read) return out;
  std::map<std::string, std::string> seen;
  for (std::size_t i = 0; i < entries.size() && i < report.entries.size(); ++i) {
    const EntryReport& entry = report.entries[i];
    const CheckedEntry& checked = entries[i];
    NoProgram(entry, out);
    QuotesDropped(entry, out);
    FileMissing(entry, out);
    UnquotedBlanks(entry, checked, rules, out);
    if (std::string text = supervision::ProgramUsersCanChange(checked.item, files, checked.file); !text.empty()) {
      out.push_back({entry.name, std::move(text)});
    }
    SameProgram(entry, ProgramKey(entry, rules), seen, out);
    HangSecondsIgnored(entry, out);
  }
  if (report.entries.empty()) {
    out.push_back({"", NoProgramsListed()});
  }
  return out;
}

}  // namespace check
