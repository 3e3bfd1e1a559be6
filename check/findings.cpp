#include "findings.h"

#include <map>

#include "supervision/supervision_tick.h"

namespace check {
namespace {

std::string Bracketed(const std::string& name) { return "[" + name + "]"; }

void NoProgram(const EntryReport& entry, std::vector<Warning>& out) {
  if (!entry.token.empty()) return;
  if (!entry.hasExe) {
    out.push_back({entry.name, Bracketed(entry.name) + " has no \"exe\": there is no program to start. Add an "
                               "\"exe=\" line with the program's command line to " + Bracketed(entry.name) +
                               ", or remove the section."});
  } else {
    out.push_back({entry.name, "The \"exe\" of " + Bracketed(entry.name) + " names no program. Write the "
                               "program's command line after \"exe=\", or remove the section."});
  }
}

// The reader drops one pair of enclosing quotes even when they are not a
// pair around one path: "C:\a b\x.exe" "y z" then reads as
// C:\a b\x.exe" "y z, which starts another program.
void QuotesDropped(const EntryReport& entry, std::vector<Warning>& out) {
  if (entry.written == entry.commandLine || entry.written.empty()) return;
  if (entry.commandLine.find(entry.written.front()) == std::string::npos) return;
  out.push_back({entry.name, "The profile reader drops the enclosing quotes of the \"exe\" of " +
                                 Bracketed(entry.name) + ", which changes the command line: written " +
                                 entry.written + ", read " + entry.commandLine +
                                 ". Put one more pair of quotes around the whole value: exe=" +
                                 entry.written.front() + entry.written + entry.written.front()});
}

// For an unquoted path with blanks none of whose spellings exists, the
// service names the whole path to the system, so the launch fails as for a
// missing file instead of running a shorter path somebody may put there.
void FileMissing(const EntryReport& entry, std::vector<Warning>& out) {
  if (entry.programFile.empty() || entry.fileExists) return;
  std::string text = "The program file of " + Bracketed(entry.name) + " does not exist: " + entry.programFile;
  if (entry.unquotedBlanks) {
    text += ". The path holds blanks and is not quoted, and no shorter path that ends before a blank is a "
            "file either: each launch names the whole path and fails as for a missing file; the service "
            "never runs a shorter one such as " + entry.shortestPrefix + ". Quote the path.";
  } else {
    text += ". Install the program there, or correct the \"exe\" of " + Bracketed(entry.name) + ".";
  }
  out.push_back({entry.name, std::move(text)});
}

// Only the Windows rules try more than one spelling: for an unquoted line
// with blanks, longest first. Arguments alone change nothing; a longer path
// than the token does: the service runs a file the token does not name.
void UnquotedBlanks(const EntryReport& entry, const CheckedEntry& checked,
                    const supervision::CommandLineRules& rules, std::vector<Warning>& out) {
  if (!checked.tokenFile) return;
  const platform::ResolvedProgram& token = *checked.tokenFile;
  if (token.exists && rules.NameKey(token.path) == rules.NameKey(entry.programFile)) return;
  out.push_back({entry.name, "The program path of " + Bracketed(entry.name) +
                                 " holds blanks and is not quoted: the service runs " + entry.programFile +
                                 ". Quote the path in the \"exe\" of " + Bracketed(entry.name) +
                                 ", with the arguments after the closing quote: \"" + entry.programFile + "\""});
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
  out.push_back({entry.name, Bracketed(entry.name) + " names the same program as " +
                                 Bracketed(earlier->second) + " (" + shown +
                                 "): each keeps what the service started for it, but a process of that program the "
                                 "service did not start counts for both. Where one program should run once, remove "
                                 "one of the two sections."});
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
  }
  if (report.entries.empty()) {
    out.push_back({"", "The configuration lists no programs: the service keeps nothing running. Add a "
                       "section with an \"exe=\" line for each program to keep running."});
  }
  return out;
}

}  // namespace check
