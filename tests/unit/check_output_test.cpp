// The check's output: --json is one valid JSON object holding the same facts
// as the table, text is coloured only when asked (a terminal, NO_COLOR
// unset), and switches it does not know give a message and status 2.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "check/run_check.h"
#include "check_world.h"
#include "json_reader.h"

namespace {

using check_test::CheckWorld;
using json_test::Value;

// A configuration with a running and a missing program, a dropped pair of
// quotes and text that needs escaping in JSON (a tab, a backslash, a
// Windows-1252 byte and UTF-8).
void Arrange(CheckWorld& w) {
  w.ini = "[OPTIONS]\nStartDelay=0x14\n[Panel]\nexe=C:\\Apps\\panel.exe /t\x01\tx\n"
          "[Caf\xe9]\nexe=\"C:\\a b\\x.exe\" \"y z\"\n[Gr\xc3\xbc\xc3\x9f]\nexe=C:\\Apps\\panel.exe\n";
  w.files.files["C:\\Apps\\panel.exe"] = "C:\\Apps\\panel.exe";
  w.processes.processes = {fakes::Running(42, "C:\\Apps\\panel.exe")};
  w.owners.owners[42] = {"KIOSK\\alice", "1"};
}

Value ParseJson(const std::string& text) {
  Value value;
  EXPECT_TRUE(json_test::Reader(text).Parse(value)) << text;
  return value;
}

TEST(CheckJson, IsOneValidObjectWithTheReportsFacts) {
  CheckWorld world;
  Arrange(world);
  std::ostringstream out, err;
  const int status = check::RunCheck({"--json"}, world.Inputs(), true, "VessikCheck.exe", out, err);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << "no colour in JSON";
  const Value json = ParseJson(out.str());
  EXPECT_EQ(json["status"].number, 1);
  EXPECT_EQ(json["configuration"]["state"].text, "trusted");
  EXPECT_EQ(json["startDelay"]["written"].text, "0x14");
  EXPECT_EQ(json["startDelay"]["seconds"].number, 20);
  EXPECT_EQ(json["startDelay"]["ticks"].number, 5);
  EXPECT_EQ(json["startDelay"]["firstCheckSeconds"].number, 30);
  EXPECT_TRUE(json["console"]["counts"].boolean);
  const Value& panel = json["entries"][0];
  EXPECT_EQ(panel["name"].text, "Panel");
  EXPECT_EQ(panel["commandLine"].text, "C:\\Apps\\panel.exe /t\x01\tx");
  EXPECT_EQ(panel["file"].text, "C:\\Apps\\panel.exe");
  EXPECT_EQ(panel["workingDirectory"].text, "C:\\Apps");
  EXPECT_TRUE(panel["running"].boolean);
  EXPECT_EQ(panel["processes"][0]["pid"].number, 42);
  EXPECT_EQ(panel["processes"][0]["user"].text, "KIOSK\\alice");
  EXPECT_EQ(panel["processes"][0]["heldBy"].text, "");
  // A code-page byte becomes the Latin-1 character; UTF-8 passes whole.
  EXPECT_EQ(json["entries"][1]["name"].text, "Caf\xc3\xa9");
  EXPECT_EQ(json["entries"][1]["written"].text, "\"C:\\a b\\x.exe\" \"y z\"");
  EXPECT_FALSE(json["entries"][1]["running"].boolean);
  EXPECT_EQ(json["entries"][2]["name"].text, "Gr\xc3\xbc\xc3\x9f");
  EXPECT_EQ(json["entries"][1]["file"].text, "C:\\a b\\x.exe\" \"y z");
  EXPECT_EQ(json["entries"][1]["applicationName"].text, "C:\\a b\\x.exe\" \"y z");
  EXPECT_EQ(json["warnings"].items.size(), 3u);
  EXPECT_EQ(json["warnings"][0]["entry"].text, "Caf\xc3\xa9");
  EXPECT_EQ(json["warnings"][2]["entry"].text, "Gr\xc3\xbc\xc3\x9f");
}

TEST(CheckJson, UntrustedAndMissingFilesAreValidToo) {
  for (const bool missing : {false, true}) {
    CheckWorld world;
    Arrange(world);
    if (missing) world.missing = true;
    else world.problem = "The file \"c:\\Vessik\\Vessik.ini\" is ignored:\n\"Users\" may write it.";
    std::ostringstream out, err;
    EXPECT_EQ(check::RunCheck({"--json"}, world.Inputs(), false, "VessikCheck.exe", out, err), 2);
    const Value json = ParseJson(out.str());
    EXPECT_EQ(json["configuration"]["state"].text, missing ? "missing" : "untrusted");
    EXPECT_EQ(json["configuration"]["problem"].text, world.problem);
    EXPECT_TRUE(json["entries"].items.empty());
    EXPECT_EQ(json["status"].number, 2);
  }
}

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
    EXPECT_EQ(out.str().find("\x1b["), colour ? out.str().find("\x1b[1mConfiguration") : std::string::npos);
    EXPECT_NE(out.str().find("running"), std::string::npos);
  }
}

TEST(CheckSwitches, HelpAndUnknownSwitches) {
  CheckWorld world;
  std::ostringstream out, err;
  EXPECT_EQ(check::RunCheck({"--help"}, world.Inputs(), false, "vessik-check", out, err), 0);
  EXPECT_EQ(out.str().rfind("Usage: vessik-check [--json]\n", 0), 0u);
  std::ostringstream out2, err2;
  EXPECT_EQ(check::RunCheck({"/INSTALL"}, world.Inputs(), false, "vessik-check", out2, err2), 2);
  EXPECT_EQ(out2.str(), "");
  EXPECT_EQ(err2.str().rfind("vessik-check: unknown switch \"/INSTALL\"\n", 0), 0u);
}

// What fails while gathering (here the process snapshot) is a message and
// status 2, not an ended program.
TEST(CheckSwitches, AFailureWhileGatheringIsAMessage) {
  CheckWorld world;
  Arrange(world);
  world.processes.fault = [](const std::string& call) {
    if (call == "Next") throw std::runtime_error("the process list could not be read");
  };
  std::ostringstream out, err;
  EXPECT_EQ(check::RunCheck({}, world.Inputs(), false, "vessik-check", out, err), 2);
  EXPECT_EQ(err.str(), "vessik-check: the configuration could not be checked: the process list could not be read\n");
  EXPECT_EQ(world.processes.openHandles, 0);
}

}  // namespace
