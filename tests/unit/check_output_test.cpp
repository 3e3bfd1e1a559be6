// The check's output: --json is one valid JSON object holding the same facts
// as the table, text is coloured only when asked (a terminal, NO_COLOR
// unset), and switches it does not know give a message and status 2.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "check/json_value.h"
#include "check/run_check.h"
#include "check_world.h"

namespace {

using check_test::CheckWorld;
using check::JsonValue;

// A configuration with a running and a missing program, a dropped pair of
// quotes and text that needs escaping in JSON (a tab, a backslash, a
// Windows-1252 byte and UTF-8).
void Arrange(CheckWorld& w) {
  // Hexadecimal 0x14 is 20 seconds. The last section names the same program as [Panel], which
  // gives a warning of its own.
  w.ini = "[OPTIONS]\nStartDelay=0x14\n[Panel]\nexe=C:\\Apps\\panel.exe /t\x01\tx\n"
          "[Caf\xe9]\nexe=\"C:\\a b\\x.exe\" \"y z\"\n[Gr\xc3\xbc\xc3\x9f]\nexe=C:\\Apps\\panel.exe\n";
  // Only panel.exe is entered as a file, so the program of the second section is the missing one.
  w.files.files["C:\\Apps\\panel.exe"] = "C:\\Apps\\panel.exe";
  w.processes.processes = {fakes::Running(42, "C:\\Apps\\panel.exe")};
  w.owners.owners[42] = {"KIOSK\\alice", "1"};
}

// Reports the whole text when it does not parse and goes on with a default JsonValue, so a test
// never reads an empty optional.
JsonValue ParseJson(const std::string& text) {
  const std::optional<JsonValue> value = check::ParseJson(text);
  EXPECT_TRUE(value) << text;
  return value.value_or(JsonValue());
}

TEST(CheckJson, IsOneValidObjectWithTheReportsFacts) {
  CheckWorld world;
  Arrange(world);
  std::ostringstream out, err;
  // Colour is asked for here on purpose: --json has to leave it out even then.
  const int status = check::RunCheck({"--json"}, world.Inputs(), true, "VessikCheck.exe", out, err);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << "no colour in JSON";
  const JsonValue json = ParseJson(out.str());
  // The object repeats the exit status, so a reader of the JSON alone still gets the verdict.
  EXPECT_EQ(json.Member("status").number, 1);
  EXPECT_EQ(json.Member("configuration").Member("state").text, "trusted");
  // The value is kept as written beside what it is read as: 0x14 is 20 seconds, waited as 5 ticks
  // of 5 s, which is 25 s, and the first check comes on the tick after them, at 30 s.
  EXPECT_EQ(json.Member("startDelay").Member("written").text, "0x14");
  EXPECT_EQ(json.Member("startDelay").Member("seconds").number, 20);
  EXPECT_EQ(json.Member("startDelay").Member("ticks").number, 5);
  EXPECT_EQ(json.Member("startDelay").Member("firstCheckSeconds").number, 30);
  EXPECT_TRUE(json.Member("console").Member("counts").boolean);
  const JsonValue& panel = json.Member("entries").items.at(0);
  EXPECT_EQ(panel.Member("name").text, "Panel");
  // The control byte and the tab come back unchanged after parsing, which shows that they were
  // escaped and not dropped.
  EXPECT_EQ(panel.Member("commandLine").text, "C:\\Apps\\panel.exe /t\x01\tx");
  EXPECT_EQ(panel.Member("file").text, "C:\\Apps\\panel.exe");
  EXPECT_EQ(panel.Member("workingDirectory").text, "C:\\Apps");
  EXPECT_TRUE(panel.Member("running").boolean);
  EXPECT_EQ(panel.Member("processes").items.at(0).Member("pid").number, 42);
  EXPECT_EQ(panel.Member("processes").items.at(0).Member("user").text, "KIOSK\\alice");
  EXPECT_EQ(panel.Member("processes").items.at(0).Member("heldBy").text, "");
  // A code-page byte becomes the Latin-1 character; UTF-8 passes whole.
  EXPECT_EQ(json.Member("entries").items.at(1).Member("name").text, "Caf\xc3\xa9");
  // The written value keeps its outer quotes, while the file below has lost them. No shorter path
  // in it is a file, so all that is left, inner quotes included, is taken as the path.
  EXPECT_EQ(json.Member("entries").items.at(1).Member("written").text, "\"C:\\a b\\x.exe\" \"y z\"");
  EXPECT_FALSE(json.Member("entries").items.at(1).Member("running").boolean);
  EXPECT_EQ(json.Member("entries").items.at(2).Member("name").text, "Gr\xc3\xbc\xc3\x9f");
  EXPECT_EQ(json.Member("entries").items.at(1).Member("file").text, "C:\\a b\\x.exe\" \"y z");
  EXPECT_EQ(json.Member("entries").items.at(1).Member("applicationName").text, "C:\\a b\\x.exe\" \"y z");
  // Two warnings belong to the second section, for the dropped quotes and for the missing file;
  // the third is for the last section, which shares its program with [Panel].
  EXPECT_EQ(json.Member("warnings").items.size(), 3u);
  EXPECT_EQ(json.Member("warnings").items.at(0).Member("entry").text, "Caf\xc3\xa9");
  EXPECT_EQ(json.Member("warnings").items.at(2).Member("entry").text, "Gr\xc3\xbc\xc3\x9f");
}

// Both states give status 2 and no entries, although the world still holds three sections: a file
// that is not trusted must not show through. The problem text carries quotes, backslashes and a
// line break, so it also tests the escaping.
TEST(CheckJson, UntrustedAndMissingFilesAreValidToo) {
  for (const bool missing : {false, true}) {
    CheckWorld world;
    Arrange(world);
    if (missing) world.missing = true;
    else world.problem = "The file \"c:\\Vessik\\Vessik.ini\" is ignored:\n\"Users\" may write it.";
    std::ostringstream out, err;
    EXPECT_EQ(check::RunCheck({"--json"}, world.Inputs(), false, "VessikCheck.exe", out, err), 2);
    const JsonValue json = ParseJson(out.str());
    EXPECT_EQ(json.Member("configuration").Member("state").text, missing ? "missing" : "untrusted");
    EXPECT_EQ(json.Member("configuration").Member("problem").text, world.problem);
    EXPECT_TRUE(json.Member("entries").items.empty());
    EXPECT_EQ(json.Member("status").number, 2);
  }
}

// The first argument says whether the output is a terminal, the second is the variable's value,
// with nullptr for unset. A set value turns colour off even on a terminal.
TEST(CheckColour, OnlyOnATerminalWithoutNoColor) {
  EXPECT_TRUE(check::ColourWanted(true, nullptr));
  EXPECT_FALSE(check::ColourWanted(true, "1"));
  EXPECT_FALSE(check::ColourWanted(true, ""));
  EXPECT_FALSE(check::ColourWanted(false, nullptr));
  for (const bool colour : {false, true}) {
    CheckWorld world;
    Arrange(world);
    std::ostringstream out, err;
    check::RunCheck({}, world.Inputs(), colour, "vessik-check", out, err);
    // In colour, the first escape must be the one before the Configuration heading. The status
    // line stands above it and so stays plain for a monitoring server.
    EXPECT_EQ(out.str().find("\x1b["), colour ? out.str().find("\x1b[1mConfiguration") : std::string::npos);
    EXPECT_NE(out.str().find("running"), std::string::npos);
  }
}

// A switch that is not known gives the plugin's UNKNOWN line on standard output, compared whole,
// and a message on standard error, where only the first line is compared.
TEST(CheckSwitches, HelpAndUnknownSwitches) {
  CheckWorld world;
  std::ostringstream out, err;
  // As monitoring plugins' help: status 3, nothing was checked.
  EXPECT_EQ(check::RunCheck({"--help"}, world.Inputs(), false, "vessik-check", out, err), 3);
  EXPECT_EQ(out.str().rfind("Usage: vessik-check [--json] [--config FILE]\n", 0), 0u);
  // Fresh streams, because the help text already in the first pair would spoil the whole
  // comparison below.
  std::ostringstream out2, err2;
  EXPECT_EQ(check::RunCheck({"/INSTALL"}, world.Inputs(), false, "vessik-check", out2, err2), 3);
  EXPECT_EQ(out2.str(), "UNKNOWN - unknown switch \"/INSTALL\"\n");
  EXPECT_EQ(err2.str().rfind("vessik-check: unknown switch \"/INSTALL\"\n", 0), 0u);
}

// What fails while gathering (here the process snapshot) is a message and
// status 3 (the check could not be made), not an ended program.
TEST(CheckSwitches, AFailureWhileGatheringIsAMessage) {
  CheckWorld world;
  Arrange(world);
  // The fault strikes at the call named Next, while the list is being read, and not when the
  // snapshot is taken.
  world.processes.fault = [](const std::string& call) {
    if (call == "Next") throw std::runtime_error("the process list could not be read");
  };
  std::ostringstream out, err;
  EXPECT_EQ(check::RunCheck({}, world.Inputs(), false, "vessik-check", out, err), 3);
  // The reason is the same on both streams; only the word or the program name before it differs.
  EXPECT_EQ(out.str(), "UNKNOWN - the configuration could not be checked: the process list could not be read\n");
  EXPECT_EQ(err.str(), "vessik-check: the configuration could not be checked: the process list could not be read\n");
  // The exception must not leave the snapshot open: its handle is released on the way out.
  EXPECT_EQ(world.processes.openHandles, 0);
}

}  // namespace
