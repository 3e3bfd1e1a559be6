// What the service publishes: the metrics text against a golden file and the
// status file read back by a strict JSON parser, over entries in every state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "check/json_value.h"
#include "supervision/json_text.h"
#include "supervision/metrics_text.h"
#include "supervision/status_json.h"
#include "fakes/test_code_pages.h"
#include "text_case.h"

namespace {

using supervision::tRItem;
using supervision::tRList;

// Builds one list of entries, renders it as metrics text and as status JSON, and compares the
// results with a golden file, exact strings and parsed members. Published drives each entry
// through Status calls in time order, and several tests share it, so a changed call or time there
// affects the golden file and the JSON expectations together. Tests find entries by position, so
// the order of the Add calls counts too. Times are offsets from one fixed second, which lets the
// expected texts be exact. The escaping tests use tables of raw bytes and leave Published out.
constexpr std::int64_t kT = 1'700'000'000;

// Hands the entry to the list and returns a reference to it, so the caller can go on to drive its
// Status.
tRItem& Add(tRList& list, const std::string& name, const std::string& commandLine) {
  // Static, so the rules outlive every entry made with them, even one that keeps a reference.
  static const supervision::PosixCommandLineRules kPosix;
  return list.Add(std::make_unique<tRItem>(
      supervision::EntrySettings{.name = name, .section = name, .commandLine = commandLine}, kPosix));
}

// A running launch, an entry crashing at once, one whose program is missing
// and one that runs by another process; the second name holds a quote, a
// backslash and a line feed.
struct Published {
  tRList list;
  supervision::ServiceFacts service;

  // The Add order fixes the positions the tests use: 0 panel, 1 the odd name, 2 gone, 3 other. No
  // event is later than kT.
  Published() {
    service.pid = 4321;
    service.startedAt = kT - 100;
    service.lastCheckAt = kT;
    service.version = "1.0.0";
    service.configurationPath = "/etc/vessik/Vessik.ini";
    service.consoleUserKnown = true;
    service.consoleUserPresent = true;
    service.consoleUser = "kiosk";
    tRItem& panel = Add(list, "panel", "/opt/panel/panel --full");
    panel.Status.Missed(5, kT - 40);
    panel.Status.LaunchCreated(901, kT - 35);
    panel.Status.SawRunning(true, 901, kT - 30);
    // Ended for not responding after running a while, and launched again.
    panel.Status.EndedNotResponding();
    // The braces hold how it ended, the code and the number of processes left behind. This end
    // belongs to launch 901; launch 902 follows, so the JSON shows two launches, one hang and no
    // end for the last launch.
    panel.Status.LaunchEnded({platform::LaunchEnd::How::Signalled, 9, 0}, kT - 25);
    panel.Status.Missed(1, kT - 25);
    panel.Status.LaunchCreated(902, kT - 20);
    panel.Status.SawRunning(true, 902, kT - 15);
    tRItem& odd = Add(list, "say \"hi\"\\there\nnow", "/opt/odd");
    // Processes 950, 951 and 952 are created at kT-20, kT-15 and kT-10, and each ends five seconds
    // later with code 1 and two processes left behind. The entry is then both missing and failing.
    for (int i = 0; i < 3; ++i) {
      odd.Status.LaunchCreated(static_cast<std::uint32_t>(950 + i), kT - 20 + 5 * i);
      odd.Status.LaunchEndedAtOnce({platform::LaunchEnd::How::Exited, 1, 2}, kT - 15 + 5 * i);
      odd.Status.Missed(1, kT - 15 + 5 * i);
    }
    tRItem& gone = Add(list, "gone", "C:\\Apps\\gone.exe");
    gone.Status.Missed(5, kT - 30);
    // The failed attempt comes 25 seconds after the miss and must not move missingSince, which
    // stays at kT-30.
    gone.Status.LaunchNotCreated(2, "The system cannot find the file specified.", kT - 5);
    // Seen running, but not by its own launch: runningBy reads "other" and lastLaunch stays null.
    Add(list, "other", "/usr/bin/xclock").Status.SawRunning(false, 0, kT);
  }
};

// Reads in binary mode, so line ends are compared byte for byte. A file that cannot be opened
// gives an empty text, which fails the comparison instead of throwing.
std::string Golden(const std::string& name) {
  std::ifstream in(std::filesystem::path(VESSIK_GOLDEN_DIR) / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PublishedStatus, MetricsMatchTheGoldenFile) {
  const Published p;
  EXPECT_EQ(supervision::MetricsText(p.service, p.list), Golden("metrics.prom"));
}

// Label values are always valid UTF-8, or the node exporter drops the whole
// file: bytes that are not well-formed UTF-8 become the text \xNN.
TEST(PublishedStatus, LabelValuesAreAlwaysValidUtf8) {
  using supervision::LabelValue;
  // The backslash of an escaped byte is itself escaped for the label: byte E9 becomes \xe9,
  // written with two backslashes. In the cut-short row E2 needs two more bytes but gets only 82,
  // so both are escaped and the x is kept.
  const TextCase cases[] = {
      {"what the format escapes", LabelValue("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\""},
      {"UTF-8 kept", LabelValue("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80"),
       "\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"Latin-1 byte", LabelValue("Caf\xe9"), "\"Caf\\\\xe9\""},
      {"sequence cut short", LabelValue("\xe2\x82x"), "\"\\\\xe2\\\\x82x\""},
      {"overlong form", LabelValue("\xc0\xaf"), "\"\\\\xc0\\\\xaf\""},
      {"surrogate", LabelValue("\xed\xa0\x80"), "\"\\\\xed\\\\xa0\\\\x80\""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

// Windows names are in the ANSI code page: the metrics carry them in UTF-8,
// and what the code page does not define is escaped.
TEST(PublishedStatus, EntryNamesInTheCodePageBecomeUtf8) {
  tRList list;
  // In code page 1252 E9 is é, in UTF-8 C3 A9, while 81 is undefined and has to come out as text.
  // The entry was never seen running, hence the value 0.
  Add(list, "Caf\xe9 \x81", "C:\\Apps\\cafe.exe");
  const fakes::Cp1252CodePage cp1252;
  const std::string text = supervision::MetricsText(supervision::ServiceFacts{}, list, &cp1252);
  EXPECT_NE(text.find("vessik_program_running{section=\"Caf\xc3\xa9 \\\\x81\"} 0\n"), std::string::npos) << text;
}

// The heartbeat and the start are left out until known, so no alert reads
// 1970 as a stale heartbeat.
TEST(PublishedStatus, UnknownTimesAreLeftOut) {
  const std::string text = supervision::MetricsText(supervision::ServiceFacts{}, tRList{});
  // The line feed in front and the blank behind match a sample line only; a # HELP or # TYPE line
  // naming the metric would not count.
  EXPECT_EQ(text.find("\nvessik_last_check_timestamp_seconds "), std::string::npos);
  EXPECT_EQ(text.find("\nvessik_start_time_seconds "), std::string::npos);
  // Shows that the text was really written, so the two searches above did not succeed on an empty
  // one.
  EXPECT_NE(text.find("\nvessik_build_info{version=\"\"} 1\n"), std::string::npos);
}

// Every string the status and the check's JSON hold is ASCII or well-formed
// UTF-8: what is not UTF-8 is escaped byte by byte as Latin-1.
TEST(PublishedStatus, JsonStringsAreAlwaysValid) {
  using supervision::JsonQuoted;
  const TextCase cases[] = {
      {"plain", JsonQuoted("abc"), "\"abc\""},
      {"quote and backslash", JsonQuoted("a\"b\\c"), "\"a\\\"b\\\\c\""},
      {"control characters and DEL", JsonQuoted("a\nb\tc\x01\x7f"), "\"a\\u000ab\\u0009c\\u0001\\u007f\""},
      {"UTF-8 of every length", JsonQuoted("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"),
       "\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf\""},
      {"code page byte", JsonQuoted("Caf\xe9"), "\"Caf\\u00e9\""},
      {"sequence cut short", JsonQuoted("\xe2\x82x\xc3"), "\"\\u00e2\\u0082x\\u00c3\""},
      {"lead byte above F4", JsonQuoted("\xf8\x88\x80"), "\"\\u00f8\\u0088\\u0080\""},
      {"overlong forms", JsonQuoted("\xc0\xaf\xe0\x80\xaf"), "\"\\u00c0\\u00af\\u00e0\\u0080\\u00af\""},
      {"surrogate", JsonQuoted("\xed\xa0\x80"), "\"\\u00ed\\u00a0\\u0080\""},
      {"beyond U+10FFFF", JsonQuoted("\xf4\x90\x80\x80"), "\"\\u00f4\\u0090\\u0080\\u0080\""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST(PublishedStatus, StoppedServiceIsDown) {
  Published p;
  // Published leaves this flag alone; the true that the JSON test reads is the default of
  // ServiceFacts.
  p.service.running = false;
  p.service.configurationTrusted = false;
  const std::string text = supervision::MetricsText(p.service, p.list);
  EXPECT_NE(text.find("\nvessik_up 0\n"), std::string::npos);
  EXPECT_NE(text.find("\nvessik_configuration_trusted 0\n"), std::string::npos);
}

TEST(PublishedStatus, StatusJsonReadsBackStrictly) {
  const Published p;
  const std::optional<check::JsonValue> read = check::ParseJson(supervision::StatusJson(p.service, p.list));
  // Stops the test here, since dereferencing an empty optional below would be undefined.
  ASSERT_TRUE(read);
  const check::JsonValue& root = *read;
  EXPECT_EQ(root.Member("version").number, supervision::kStatusVersion);
  const check::JsonValue& service = root.Member("service");
  EXPECT_TRUE(service.Member("running").boolean);
  EXPECT_EQ(service.Member("pid").number, 4321);
  EXPECT_EQ(service.Member("version").text, "1.0.0");
  EXPECT_EQ(service.Member("lastCheck").number, kT);
  EXPECT_EQ(service.Member("configuration").Member("path").text, "/etc/vessik/Vessik.ini");
  EXPECT_EQ(service.Member("consoleUser").Member("name").text, "kiosk");

  const check::JsonValue& entries = root.Member("entries");
  ASSERT_EQ(entries.items.size(), 4u);
  EXPECT_EQ(entries.items.at(0).Member("state").text, "running");
  EXPECT_EQ(entries.items.at(0).Member("runningBy").text, "launch");
  EXPECT_EQ(entries.items.at(0).Member("pid").number, 902);
  EXPECT_EQ(entries.items.at(0).Member("launches").number, 2);
  EXPECT_EQ(entries.items.at(0).Member("hangs").number, 1);
  EXPECT_EQ(entries.items.at(1).Member("hangs").number, 0);
  EXPECT_EQ(entries.items.at(0).Member("lastLaunch").Member("result").text, "created");
  // The miss at kT-25 was followed by a sighting of 902, so nothing is missing any more.
  EXPECT_EQ(entries.items.at(0).Member("missingSince").kind, check::JsonValue::Kind::Null);

  EXPECT_EQ(entries.items.at(1).Member("name").text, "say \"hi\"\\there\nnow");
  EXPECT_EQ(entries.items.at(1).Member("state").text, "missing");
  EXPECT_EQ(entries.items.at(1).Member("launches").number, 3);
  EXPECT_TRUE(entries.items.at(1).Member("failing").boolean);
  EXPECT_EQ(entries.items.at(1).Member("lastLaunch").Member("result").text, "ended-at-once");
  EXPECT_EQ(entries.items.at(1).Member("lastLaunch").Member("end").Member("how").text, "exited");
  EXPECT_EQ(entries.items.at(1).Member("lastLaunch").Member("end").Member("code").number, 1);
  EXPECT_EQ(entries.items.at(1).Member("lastLaunch").Member("end").Member("leftBehind").number, 2);
  EXPECT_EQ(entries.items.at(0).Member("lastLaunch").Member("end").kind, check::JsonValue::Kind::Null);

  EXPECT_EQ(entries.items.at(2).Member("commandLine").text, "C:\\Apps\\gone.exe");
  EXPECT_EQ(entries.items.at(2).Member("lastLaunch").Member("result").text, "not-created");
  EXPECT_EQ(entries.items.at(2).Member("lastLaunch").Member("osError").number, 2);
  EXPECT_EQ(entries.items.at(2).Member("lastLaunch").Member("osErrorText").text, "The system cannot find the file specified.");
  EXPECT_EQ(entries.items.at(2).Member("missingSince").number, kT - 30);

  EXPECT_EQ(entries.items.at(3).Member("runningBy").text, "other");
  EXPECT_EQ(entries.items.at(3).Member("lastLaunch").kind, check::JsonValue::Kind::Null);
}

TEST(PublishedStatus, EqualViewsGiveEqualTexts) {
  Published p;
  const std::string before = supervision::StatusJson(p.service, p.list);
  // The same process seen again 500 seconds later: the time of a sighting alone must not change
  // the text.
  p.list.Items(0).Status.SawRunning(true, 902, kT + 500);
  p.list.Items(3).Status.SawRunning(false, 0, kT + 500);
  EXPECT_EQ(supervision::StatusJson(p.service, p.list), before);
}

}  // namespace
