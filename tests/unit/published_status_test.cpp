// What the service publishes: the metrics text against a golden file and the
// status file read back by a strict JSON parser, over entries in every state.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "json_reader.h"
#include "supervision/metrics_text.h"
#include "supervision/status_json.h"

namespace {

using supervision::tRItem;
using supervision::tRList;

constexpr std::int64_t kT = 1'700'000'000;

tRItem& Add(tRList& list, const std::string& name, const std::string& commandLine) {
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

  Published() {
    service.pid = 4321;
    service.startedAt = kT - 100;
    service.configurationPath = "/etc/vessik/Vessik.ini";
    service.consoleUserKnown = true;
    service.consoleUserPresent = true;
    service.consoleUser = "kiosk";
    tRItem& panel = Add(list, "panel", "/opt/panel/panel --full");
    panel.Status.Missed(5, kT - 40);
    panel.Status.LaunchCreated(901, kT - 35);
    panel.Status.SawRunning(true, 901, kT - 30);
    tRItem& odd = Add(list, "say \"hi\"\\there\nnow", "/opt/odd");
    for (int i = 0; i < 3; ++i) {
      odd.Status.LaunchCreated(static_cast<std::uint32_t>(950 + i), kT - 20 + 5 * i);
      odd.Status.LaunchEndedAtOnce({platform::LaunchEnd::How::Exited, 1, 2}, kT - 15 + 5 * i);
      odd.Status.Missed(1, kT - 15 + 5 * i);
    }
    tRItem& gone = Add(list, "gone", "C:\\Apps\\gone.exe");
    gone.Status.Missed(5, kT - 30);
    gone.Status.LaunchNotCreated(2, "The system cannot find the file specified.", kT - 5);
    Add(list, "other", "/usr/bin/xclock").Status.SawRunning(false, 0, kT);
  }
};

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(VESSIK_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PublishedStatus, MetricsMatchTheGoldenFile) {
  const Published p;
  EXPECT_EQ(supervision::MetricsText(p.service, p.list), Golden("metrics.prom"));
}

TEST(PublishedStatus, LabelValuesEscapeWhatTheFormatRequires) {
  EXPECT_EQ(supervision::LabelValue("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\"");
}

TEST(PublishedStatus, StoppedServiceIsDown) {
  Published p;
  p.service.running = false;
  p.service.configurationTrusted = false;
  const std::string text = supervision::MetricsText(p.service, p.list);
  EXPECT_NE(text.find("\nvessik_up 0\n"), std::string::npos);
  EXPECT_NE(text.find("\nvessik_configuration_trusted 0\n"), std::string::npos);
}

TEST(PublishedStatus, StatusJsonReadsBackStrictly) {
  const Published p;
  json_test::Value root;
  ASSERT_TRUE(json_test::Reader(supervision::StatusJson(p.service, p.list)).Parse(root));
  EXPECT_EQ(root["version"].number, supervision::kStatusVersion);
  const json_test::Value& service = root["service"];
  EXPECT_TRUE(service["running"].boolean);
  EXPECT_EQ(service["pid"].number, 4321);
  EXPECT_EQ(service["configuration"]["path"].text, "/etc/vessik/Vessik.ini");
  EXPECT_EQ(service["consoleUser"]["name"].text, "kiosk");

  const json_test::Value& entries = root["entries"];
  ASSERT_EQ(entries.items.size(), 4u);
  EXPECT_EQ(entries[0]["state"].text, "running");
  EXPECT_EQ(entries[0]["runningBy"].text, "launch");
  EXPECT_EQ(entries[0]["pid"].number, 901);
  EXPECT_EQ(entries[0]["launches"].number, 1);
  EXPECT_EQ(entries[0]["lastLaunch"]["result"].text, "created");
  EXPECT_EQ(entries[0]["missingSince"].kind, json_test::Value::Kind::Null);

  EXPECT_EQ(entries[1]["name"].text, "say \"hi\"\\there\nnow");
  EXPECT_EQ(entries[1]["state"].text, "missing");
  EXPECT_EQ(entries[1]["launches"].number, 3);
  EXPECT_TRUE(entries[1]["failing"].boolean);
  EXPECT_EQ(entries[1]["lastLaunch"]["result"].text, "ended-at-once");
  EXPECT_EQ(entries[1]["lastLaunch"]["end"]["how"].text, "exited");
  EXPECT_EQ(entries[1]["lastLaunch"]["end"]["code"].number, 1);
  EXPECT_EQ(entries[1]["lastLaunch"]["end"]["leftBehind"].number, 2);
  EXPECT_EQ(entries[0]["lastLaunch"]["end"].kind, json_test::Value::Kind::Null);

  EXPECT_EQ(entries[2]["commandLine"].text, "C:\\Apps\\gone.exe");
  EXPECT_EQ(entries[2]["lastLaunch"]["result"].text, "not-created");
  EXPECT_EQ(entries[2]["lastLaunch"]["osError"].number, 2);
  EXPECT_EQ(entries[2]["lastLaunch"]["osErrorText"].text, "The system cannot find the file specified.");
  EXPECT_EQ(entries[2]["missingSince"].number, kT - 30);

  EXPECT_EQ(entries[3]["runningBy"].text, "other");
  EXPECT_EQ(entries[3]["lastLaunch"].kind, json_test::Value::Kind::Null);
}

TEST(PublishedStatus, EqualViewsGiveEqualTexts) {
  Published p;
  const std::string before = supervision::StatusJson(p.service, p.list);
  p.list.Items(0).Status.SawRunning(true, 901, kT + 500);
  p.list.Items(3).Status.SawRunning(false, 0, kT + 500);
  EXPECT_EQ(supervision::StatusJson(p.service, p.list), before);
}

}  // namespace
