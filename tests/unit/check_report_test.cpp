// The operator's check against a table of configurations and machines: each
// case gives the file's text (read by the real shared INI reader) or the
// opener's verdict, what runs and exists, and who is at the console; it
// expects the exit status, every warning in order, and lines of the table a
// person reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "check/render.h"
#include "check/run_check.h"
#include "check_world.h"

namespace {

using check_test::CheckWorld;
using Style = CheckWorld::Style;

// One row of the table. The texts are compared in three ways: warnings as a complete list in
// order, lines as whole lines anywhere in the output, and absent as pieces that may occur nowhere.
struct CheckCase {
  std::string name;
  Style style;
  std::string ini;
  std::function<void(CheckWorld&)> arrange;
  // Also picks the word that opens the first line, so it must lie between 0 and 3.
  int status;
  std::vector<std::string> warnings;  // every warning, in order
  std::vector<std::string> lines;     // lines the table holds
  std::vector<std::string> absent;    // texts the table must not hold
};

// For cases in which the configuration alone decides: the world keeps its defaults.
void Nothing(CheckWorld&) {}

// A program that is not running does not raise the status by itself; a warning gives 1, a file
// that is missing or not trusted 2, and a check that could not be made 3.
std::vector<CheckCase> Cases() {
  // Shared by the cases that are not about the entry itself. A delay of 20 s is 5 ticks, 25 s, and
  // the first check follows on the next tick at 30 s; the default of 60 s is 15 ticks, 75 s, with
  // the first check at 80 s.
  const std::string panel = "[OPTIONS]\nStartDelay=20\n[Panel]\nexe=C:\\Apps\\panel.exe /min\n";
  return {
      {"TrustedAndRunning", Style::Windows, panel,
       [](CheckWorld& w) {
         // The key is the path as the entry names it, the value the file it resolves to. Without
         // such a line the program counts as missing.
         w.files.files["C:\\Apps\\panel.exe"] = "C:\\Apps\\panel.exe";
         // A process that must not be taken for the entry's own. The text that may not appear is
         // "pid 4," with its comma, since "pid 4" alone would also match pid 42.
         w.processes.processes = {fakes::Running(4, "C:\\Windows\\explorer.exe"),
                                  fakes::Running(42, "C:\\Apps\\panel.exe")};
         // Without an owner the row would show "user ?, session -", as the cases that leave this
         // out expect.
         w.owners.owners[42] = {"KIOSK\\alice", "1"};
       },
       0, {},
       {"  file          read and trusted",
        "  start delay   StartDelay=20, read as 20 s: 5 ticks of 5 s, the first check 30 s after the service starts",
        "  console       alice (session 1)", "[Panel]", "  exe           C:\\Apps\\panel.exe /min",
        "  program       C:\\Apps\\panel.exe", "  file          C:\\Apps\\panel.exe",
        "  recognised    a process running C:\\Apps\\panel.exe; or while what the service started for it runs",
        "  starts in     C:\\Apps",
        "  running       yes: pid 42, user KIOSK\\alice, session 1, C:\\Apps\\panel.exe",
        "OK - 1 program, 1 running, console: alice (session 1) | programs=1;;;0 running=1;;;0 missing=0;;;0 "
        "failing=0;;;0"},
       {"Warnings", "pid 4,", "  relative"}},
      {"MissingProgramDoesNotRun", Style::Windows, "[Gone]\nexe=C:\\Apps\\gone.exe\n", Nothing, 1,
       {"The program file of [Gone] does not exist: C:\\Apps\\gone.exe. Install the program there, or correct "
        "the \"exe\" of [Gone]."},
       {"WARNING - The program file of [Gone] does not exist | programs=1;;;0 running=0;;;0 missing=1;;;0 "
        "failing=0;;;0",
        "  file          C:\\Apps\\gone.exe (does not exist)", "  running       no",
        "  start delay   StartDelay not set: 60 s: 15 ticks of 5 s, the first check 80 s after the service starts"},
       {}},
      {"UntrustedReadsAsEmpty", Style::Windows, panel,
       [](CheckWorld& w) { w.problem = "The configuration file is ignored: Users can write it."; }, 2, {},
       {"CRITICAL - c:\\Vessik\\Vessik.ini is untrusted: read as empty | programs=0;;;0 running=0;;;0 missing=0;;;0 failing=0;;;0",
        "  file          untrusted: the service reads it as empty",
        "  why           The configuration file is ignored: Users can write it."},
       {"[Panel]", "Warnings"}},
      {"MissingFile", Style::Windows, "", [](CheckWorld& w) { w.missing = true; }, 2, {},
       {"CRITICAL - c:\\Vessik\\Vessik.ini does not exist: nothing is kept running | programs=0;;;0 running=0;;;0 missing=0;;;0 failing=0;;;0",
        "  file          does not exist: the service keeps nothing running"},
       {"Warnings"}},
      {"NobodyAtTheConsole", Style::Windows, panel,
       [](CheckWorld& w) {
         // The program is present so that no missing-file warning hides the point: with nobody at
         // the console, a program that does not run is still status 0.
         w.files.files["C:\\Apps\\panel.exe"] = "C:\\Apps\\panel.exe";
         // The fake holds the answer and the description of it separately, so a case has to set
         // both to agree.
         w.console.userLoggedOn = false;
         // The last flag says whether the question itself failed. Here it is false: the answer is
         // known, nobody is there, and the status stays 0. The unreadable console below sets it to
         // true and gets 3.
         w.console.description = {false, "", "1", "", "", "nobody is logged on in console session 1 (error 1008)", false};
       },
       0, {}, {"  console       nobody counts: nobody is logged on in console session 1 (error 1008)", "  running       no"},
       {}},
      {"UnquotedPathWithBlanks", Style::Windows, "[App]\nexe=C:\\Program Files\\App\\app.exe /x\n",
       [](CheckWorld& w) { w.files.files["C:\\Program Files\\App\\app.exe"] = "C:\\Program Files\\App\\app.exe"; }, 1,
       {"The program path of [App] holds blanks and is not quoted: the service runs "
        "C:\\Program Files\\App\\app.exe. Quote the path in the \"exe\" of [App], with the arguments after the "
        "closing quote: \"C:\\Program Files\\App\\app.exe\""},
       {"  program       C:\\Program", "  file          C:\\Program Files\\App\\app.exe",
        "  starts in     C:\\Program Files\\App"},
       {}},
      {"EnclosingQuotesDroppedWindows", Style::Windows,
       "[Viewer]\nexe=\"C:\\a b\\x.exe\" \"y z\"\n", Nothing, 1,
       {"The profile reader drops the enclosing quotes of the \"exe\" of [Viewer], which changes the "
        "command line: written \"C:\\a b\\x.exe\" \"y z\", read C:\\a b\\x.exe\" \"y z. Put one more pair "
        "of quotes around the whole value: exe=\"\"C:\\a b\\x.exe\" \"y z\"\"",
        "The program file of [Viewer] does not exist: C:\\a b\\x.exe\" \"y z. The path holds blanks and is "
        "not quoted, and no shorter path that ends before a blank is a file either: each launch names the "
        "whole path and fails as for a missing file; the service never runs a shorter one such as C:\\a.exe. "
        "Quote the path."},
       {"  exe           C:\\a b\\x.exe\" \"y z", "  written       \"C:\\a b\\x.exe\" \"y z\"",
        "  program       C:\\a"},
       {}},
      {"EnclosingQuotesDroppedPosix", Style::Posix, "[Viewer]\nexe=\"/opt/a b/x\" \"y z\"\n", Nothing, 1,
       {"The profile reader drops the enclosing quotes of the \"exe\" of [Viewer], which changes the "
        "command line: written \"/opt/a b/x\" \"y z\", read /opt/a b/x\" \"y z. Put one more pair "
        "of quotes around the whole value: exe=\"\"/opt/a b/x\" \"y z\"\"",
        "The program file of [Viewer] does not exist: /opt/a. Install the program there, or correct the "
        "\"exe\" of [Viewer]."},
       {"  program       /opt/a"},
       {}},
      // The reader drops the quotes around a lone path, so its blanks are
      // seen unquoted: the launch names the file found and starts in its
      // folder.
      {"QuotesAroundALonePathAreDropped", Style::Windows, "[Tray]\nexe=\"C:\\Tray Tool\\tray.exe\"\n",
       [](CheckWorld& w) { w.files.files["C:\\Tray Tool\\tray.exe"] = "C:\\Tray Tool\\tray.exe"; }, 1,
       {"The program path of [Tray] holds blanks and is not quoted: the service runs C:\\Tray Tool\\tray.exe. "
        "Quote the path in the \"exe\" of [Tray], with the arguments after the closing quote: "
        "\"C:\\Tray Tool\\tray.exe\""},
       {"  exe           C:\\Tray Tool\\tray.exe", "  written       \"C:\\Tray Tool\\tray.exe\"",
        "  starts in     C:\\Tray Tool"},
       {}},
      {"ProgramUsersCanChange", Style::Windows, panel,
       [](CheckWorld& w) {
         // The file has to exist for this case to give one warning only; a missing program would
         // be reported as well.
         w.files.files["C:\\Apps\\panel.exe"] = "C:\\Apps\\panel.exe";
         // The text is the whole reason, and the check puts it after its own opening words without
         // changing it.
         w.files.changeable["C:\\Apps\\panel.exe"] = "\"C:\\Apps\" lets Users (S-1-5-32-545) add files.";
       },
       1, {"The program of [Panel] can be changed by ordinary users: \"C:\\Apps\" lets Users (S-1-5-32-545) add files."},
       {}, {}},
      {"TwoEntriesForOneProgram", Style::Windows,
       "[A]\nexe=C:\\Apps\\panel.exe\n[B]\nexe=c:/apps/PANEL.EXE /x\n[C]\nexe=notepad\n[D]\nexe=NOTEPAD.EXE /p\n",
       [](CheckWorld& w) {
         // Two spellings lead to one file, so [A] and [B] are the same program although slashes
         // and case differ; the warning shows the resolved path. [C] and [D] have no file here and
         // are matched by name alone: notepad and NOTEPAD.EXE agree once case is ignored and the
         // ending is added.
         w.files.files["C:\\Apps\\panel.exe"] = "C:\\Apps\\panel.exe";
         w.files.files["c:/apps/PANEL.EXE"] = "C:\\Apps\\panel.exe";
       },
       1,
       {"[B] names the same program as [A] (C:\\Apps\\panel.exe): each keeps what the service started for "
        "it, but a process of that program the service did not start counts for both. Where one program "
        "should run once, remove one of the two sections.",
        "[D] names the same program as [C] (NOTEPAD.EXE): each keeps what the service started for it, but a "
        "process of that program the service did not start counts for both. Where one program should run "
        "once, remove one of the two sections."},
       {"  recognised    any process named notepad.exe; or while what the service started for it runs",
        "  starts in     the service's current folder"},
       {}},
      {"SectionWithoutExe", Style::Windows, "[Empty]\nMForm=Main\n[Blank]\nexe=\n", Nothing, 1,
       {"[Empty] has no \"exe\": there is no program to start. Add an \"exe=\" line with the program's command "
        "line to [Empty], or remove the section.",
        "The \"exe\" of [Blank] names no program. Write the program's command line after \"exe=\", or remove "
        "the section."},
       {"  exe           (no \"exe\")", "  recognised    no program: never"}, {}},
      {"BareNameRunsAnywhere", Style::Windows, "[Editor]\nexe=notepad\n",
       [](CheckWorld& w) { w.processes.processes = {fakes::Running(7, "C:\\Windows\\System32\\NOTEPAD.EXE")}; }, 0,
       {}, {"  running       yes: pid 7, user ?, session -, C:\\Windows\\System32\\NOTEPAD.EXE"}, {}},
      {"StartedByTheServiceStillRuns", Style::Windows, "[Batch]\nexe=C:\\Apps\\run.bat\n",
       [](CheckWorld& w) {
         // Windows runs a batch file through its command interpreter, so no process has run.bat as
         // its program file and the process list alone cannot show that it runs.
         w.files.files["C:\\Apps\\run.bat"] = "C:\\Apps\\run.bat";
         // The launch remembered under the entry's name is what makes it count as running. The key
         // must equal the section name.
         w.console.earlier["Batch"] = std::make_shared<fakes::FakeLaunch>();
       },
       0, {},
       {"  recognised    a process running C:\\Apps\\run.bat; or while what the service started for it runs",
        "  running       yes: what the service started for it still runs"},
       {}},
      // One viewer per screen: the process the service started for [Two]
      // is shown for [One] but does not count for it.
      {"AnotherEntrysProcessDoesNotCount", Style::Windows,
       "[One]\nexe=C:\\Apps\\view.exe /screen 1\n[Two]\nexe=C:\\Apps\\view.exe /screen 2\n",
       [](CheckWorld& w) {
         // Both entries name this file, which explains the warning and status 1 even though each
         // has its own arguments.
         w.files.files["C:\\Apps\\view.exe"] = "C:\\Apps\\view.exe";
         // A single process for two entries: which of them it counts for is decided by the launch
         // below and not by its path.
         w.processes.processes = {fakes::Running(42, "C:\\Apps\\view.exe")};
         // The launch of [Two] holds pid 42. [Two] therefore runs, while [One] shows the same
         // process as not counted and stays at "no". Without this line the process would count for
         // both.
         w.console.earlier["Two"] = std::make_shared<fakes::FakeLaunch>(fakes::FakeLaunch{true, {42}, 0});
       },
       1,
       {"[Two] names the same program as [One] (C:\\Apps\\view.exe): each keeps what the service started "
        "for it, but a process of that program the service did not start counts for both. Where one program "
        "should run once, remove one of the two sections."},
       {"[One]", "  running       no",
        "  not counted   pid 42, user ?, session -, C:\\Apps\\view.exe: started by the service for [Two]",
        "  running       yes: what the service started for it still runs",
        "  running       yes: pid 42, user ?, session -, C:\\Apps\\view.exe"},
       {}},
      // Nothing resolves: the launch names the whole path, and a file at
      // the shortest prefix neither runs nor counts.
      {"UnquotedBlanksNothingResolves", Style::Windows, "[App]\nexe=C:\\Program Files\\App\\app.exe\n",
       [](CheckWorld& w) { w.processes.processes = {fakes::Running(9, "C:\\Program.exe")}; }, 1,
       {"The program file of [App] does not exist: C:\\Program Files\\App\\app.exe. The path holds blanks "
        "and is not quoted, and no shorter path that ends before a blank is a file either: each launch names "
        "the whole path and fails as for a missing file; the service never runs a shorter one such as "
        "C:\\Program.exe. Quote the path."},
       {"  file          C:\\Program Files\\App\\app.exe (does not exist)", "  running       no"},
       {"pid 9"}},
      {"OptionsOnly", Style::Windows, "[options]\nStartDelay=$14\n", Nothing, 1,
       {"The configuration lists no programs: the service keeps nothing running. Add a section with an "
        "\"exe=\" line for each program to keep running."},
       {"  start delay   StartDelay=$14, read as 20 s: 5 ticks of 5 s, the first check 30 s after the service starts"},
       {}},
      // The check resolves as the service does, from the service's current
      // folder, and says so; a bare name starts there.
      {"RelativeEntriesFromTheServicesFolder", Style::Windows, "[Panel]\nexe=.\\panel.exe\n[Editor]\nexe=notepad\n",
       [](CheckWorld& w) {
         // Relative names are resolved from the service's folder and not from the one the check
         // was started in. Knowing the folder also lets the table name it in the "starts in" row
         // of the bare name.
         w.serviceFolder = "C:\\Windows\\system32";
         // The key stays relative, as written in the entry; the value carries the full path that
         // the table shows.
         w.files.files[".\\panel.exe"] = "C:\\Windows\\system32\\panel.exe";
       },
       0, {},
       {"OK - 2 programs, 0 running, console: alice (session 1) | programs=2;;;0 running=0;;;0 missing=2;;;0 "
        "failing=0;;;0",
        "  relative      programs without a full path are found as the service finds them, from the service's "
        "current folder (C:\\Windows\\system32)",
        "  file          C:\\Windows\\system32\\panel.exe",
        "  starts in     the service's current folder (C:\\Windows\\system32)"},
       {}},
      // Whether anything runs cannot be told without the process table, nor
      // who counts without the console: the check was not made.
      {"ProcessTableUnreadable", Style::Windows, panel,
       [](CheckWorld& w) {
         // The file is in order, so the only thing wrong is the process table.
         w.files.files["C:\\Apps\\panel.exe"] = "C:\\Apps\\panel.exe";
         // A failed snapshot must not pass for an empty one: an empty list would mean "0 running"
         // with status 0, while this gives 3 and no count.
         w.processes.snapshotFails = true;
       },
       3, {}, {"UNKNOWN - the process table could not be read", "  processes     the process table could not be read"},
       {}},
      {"ConsoleUnreadable", Style::Windows, panel,
       [](CheckWorld& w) {
         // Keeps the file in order again, so that the status comes from the console alone.
         w.files.files["C:\\Apps\\panel.exe"] = "C:\\Apps\\panel.exe";
         w.console.userLoggedOn = false;
         // True in the last place marks a question that got no answer. Who counts is then unknown,
         // which is different from nobody being there.
         w.console.description = {false, "", "1", "", "", "console session 1 could not be asked who is there (error 1314)", true};
       },
       3, {},
       // The first line is cut to 80 characters; a check not made has no
       // performance data.
       {"UNKNOWN - the console could not be asked: console session 1 could not be aske...",
        "  console       could not be asked: console session 1 could not be asked who is there (error 1314)"},
       {}},
      // A bad file outranks a check that could not be made.
      {"UntrustedOutranksUnknown", Style::Windows, panel,
       [](CheckWorld& w) {
         // Either of the two faults would decide the status alone: this one gives 2, the failed
         // snapshot 3.
         w.problem = "The configuration file is ignored: Users can write it.";
         // The result is 2, so the worst state is not the highest number: CRITICAL ranks above
         // UNKNOWN.
         w.processes.snapshotFails = true;
       },
       2, {}, {"CRITICAL - c:\\Vessik\\Vessik.ini is untrusted: read as empty | programs=0;;;0 running=0;;;0 missing=0;;;0 failing=0;;;0"}, {}},
      {"PosixRunningBySearchPath", Style::Posix, "[Clock]\nexe=xclock -digital\n",
       [](CheckWorld& w) {
         // A name without a folder is looked up, and the file found gives the entry a second way
         // to be recognised, by path as well as by name.
         w.files.files["xclock"] = "/usr/bin/xclock";
         // This process fits both ways, by name and by path, and must still be listed once.
         w.processes.processes = {{100, "xclock", std::string("/usr/bin/xclock"), true, false, false}};
         // The session is shown as it is given here, whether or not it is the console's.
         w.owners.owners[100] = {"kiosk", "3"};
       },
       0, {},
       {"  file          /usr/bin/xclock",
        "  recognised    any process named xclock, or a process running /usr/bin/xclock; or while what the service "
        "started for it runs",
        "  running       yes: pid 100, user kiosk, session 3, /usr/bin/xclock"},
       {}},
  };
}

class CheckReportTable : public testing::TestWithParam<CheckCase> {};

// Looks at each case from two sides: the printed output of RunCheck and the report of
// GatherReport, which holds the warnings as separate texts. Both read the same world, so a warning
// missing from one side is found.
TEST_P(CheckReportTable, GivesTheExpectedReportAndStatus) {
  const CheckCase& c = GetParam();
  // The style comes first because it decides which system's paths and rules the world follows.
  CheckWorld world(c.style);
  world.ini = c.ini;
  c.arrange(world);
  std::ostringstream out, err;
  const int status = check::RunCheck({}, world.Inputs(), false, "vessik-check", out, err);
  EXPECT_EQ(status, c.status) << out.str();
  // Even a status of 2 or 3 is a result and goes to standard output; standard error stays empty.
  EXPECT_EQ(err.str(), "");
  const check::Report report = check::GatherReport(world.Inputs());
  std::vector<std::string> warnings;
  for (const check::Warning& w : report.warnings) warnings.push_back(w.text);
  // Compares the complete lists, so an additional warning or a changed order fails as well.
  EXPECT_EQ(warnings, c.warnings);
  for (const check::Warning& w : report.warnings) {
    // A warning about the whole file, such as one for a configuration without programs, belongs to
    // no entry. One that does must name its section in brackets, so it can be understood on its
    // own.
    if (!w.entry.empty()) {
      EXPECT_NE(w.text.find("[" + w.entry + "]"), std::string::npos) << w.text;
    }
  }
  // The output is split so that lines are compared whole: "running       no" must not be found
  // inside a longer row.
  std::vector<std::string> lines;
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  for (const std::string& line : c.lines) {
    // Looks anywhere in the output, so the order of the lines and the section they stand in are
    // not checked.
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "no line: " << line << "\n" << out.str();
  }
  for (const std::string& absent : c.absent) EXPECT_EQ(out.str().find(absent), std::string::npos) << absent;
  // Indexed by the exit status: 0 to 3 in this order, as monitoring plugins use them.
  static const char* const kWords[] = {"OK - ", "WARNING - ", "CRITICAL - ", "UNKNOWN - "};
  // Stops the test here when nothing was printed, because the next line reads the first element.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind(kWords[c.status], 0), 0u) << lines[0];
  // The same texts must also reach the reader, each behind the mark "  ! " in the table.
  for (const std::string& warning : c.warnings) EXPECT_NE(out.str().find("  ! " + warning), std::string::npos);
}

// Each case runs as a test of its own under its name, which must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Configurations, CheckReportTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CheckCase>& param) { return param.param.name; });

// The check asks the file system for each entry's program file once,
// whatever it then reports about it: which file it is, which processes run
// it, where a launch starts and who can change it. Only an unquoted path with
// blanks asks once more, for the file its token alone names; a bare name has
// nothing to resolve.
TEST(CheckReport, ResolvesEachProgramOnce) {
  CheckWorld world;
  // Four kinds of entry: a program that is there, one that is missing, a bare name, and an
  // unquoted path with a blank.
  world.ini = "[Panel]\nexe=C:\\Apps\\panel.exe\n[Gone]\nexe=C:\\Apps\\gone.exe\n[Editor]\nexe=notepad\n"
              "[App]\nexe=C:\\Program Files\\App\\app.exe /x\n";
  world.files.files["C:\\Apps\\panel.exe"] = "C:\\Apps\\panel.exe";
  world.files.files["C:\\Program Files\\App\\app.exe"] = "C:\\Program Files\\App\\app.exe";
  // Gives the check a reason to warn about this file, so the count below also covers the question
  // of who can change it.
  world.files.changeable["C:\\Apps\\panel.exe"] = "Users may write it.";
  // One process for each entry except [Gone]. The notepad process is found by its name, as that
  // entry has no path to compare.
  world.processes.processes = {fakes::Running(42, "C:\\Apps\\panel.exe"),
                               fakes::Running(43, "C:\\Windows\\notepad.exe"),
                               fakes::Running(44, "C:\\Program Files\\App\\app.exe")};
  // Gathers just once, because the counter in the fake adds up over the life of the world.
  const check::Report report = check::GatherReport(world.Inputs());
  ASSERT_EQ(report.entries.size(), 4u);
  // Index 1 is [Gone], which has no process and is left out.
  for (std::size_t i : {0u, 2u, 3u}) EXPECT_EQ(report.entries[i].processes.size(), 1u) << i;
  // Panel can be changed, Gone is missing, App's path is not quoted.
  EXPECT_EQ(report.warnings.size(), 3u);
  // One each for [Panel] and [Gone], two for [App], none for [Editor]: 1 + 1 + 2 + 0 = 4.
  EXPECT_EQ(world.files.resolutions, 4);
}

// The check only looks: nothing is launched, and the console user it asks
// for is released.
TEST(CheckReport, StartsNothing) {
  CheckWorld world;
  // The program is neither installed nor running, so there is a reason to launch it, and the check
  // must still leave it alone.
  world.ini = "[Panel]\nexe=C:\\Apps\\panel.exe\n";
  std::ostringstream out, err;
  check::RunCheck({}, world.Inputs(), false, "VessikCheck.exe", out, err);
  EXPECT_TRUE(world.console.launches.empty());
  // Counts what is still open: each console user's token that was opened has been given back.
  EXPECT_EQ(world.console.openTokens, 0);
  // The same holds for the process snapshot.
  EXPECT_EQ(world.processes.openHandles, 0);
}

}  // namespace
