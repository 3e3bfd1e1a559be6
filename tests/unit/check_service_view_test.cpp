// The check reads back the status file the service writes, and warns about a
// failing entry and a service that is not running.
#include <gtest/gtest.h>

#include "check/json_value.h"
#include "check/service_view_report.h"
#include "supervision/status_json.h"

namespace {

// Gives "crash" three launches that each fail a check five seconds later: created at 1000, 1005
// and 1010, missed at 1005, 1010 and 1015. All three end well inside a minute, which is what makes
// the entry count as failing.
supervision::tRList CrashingAndRunning() {
  const supervision::PosixCommandLineRules rules;
  supervision::tRList list;
  supervision::tRItem& crash = list.Add(std::make_unique<supervision::tRItem>(
      supervision::EntrySettings{.name = "crash", .section = "crash"}, rules));
  for (int i = 0; i < 3; ++i) {
    crash.Status.LaunchCreated(static_cast<std::uint32_t>(500 + i), 1000 + 5 * i);
    crash.Status.Missed(5, 1005 + 5 * i);
  }
  supervision::tRItem& fine = list.Add(std::make_unique<supervision::tRItem>(
      supervision::EntrySettings{.name = "fine", .section = "fine"}, rules));
  // With false and pid 0 the process is one the service did not launch, so it reads back as
  // running by "other".
  fine.Status.SawRunning(false, 0, 1000);
  return list;
}

TEST(CheckServiceView, ReadsWhatTheServiceWrites) {
  supervision::ServiceFacts service;
  service.pid = 77;
  service.startedAt = 900;
  const check::ServiceView view =
      check::ReadServiceView("/run/vessik/status.json", supervision::StatusJson(service, CrashingAndRunning()));
  // ASSERT rather than EXPECT: the later checks mean nothing on an unreadable view.
  ASSERT_TRUE(view.readable);
  EXPECT_TRUE(view.running);
  EXPECT_EQ(view.pid, 77u);
  // Must stop the test on a wrong size, because the lines below index entries 0 and 1.
  ASSERT_EQ(view.entries.size(), 2u);
  EXPECT_EQ(view.entries[0].launches, 3);
  EXPECT_TRUE(view.entries[0].failing);
  EXPECT_EQ(view.entries[0].state, "missing");
  EXPECT_EQ(view.entries[1].runningBy, "other");

  const std::vector<check::Warning> warnings = check::ServiceViewWarnings(view, 2);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].entry, "crash");
  EXPECT_EQ(check::EntryViewRows(view.entries[0])[1].second,
            "3, failing: the last three each ended within a minute");
}

TEST(CheckServiceView, StoppedServiceWithProgramsIsAWarning) {
  supervision::ServiceFacts service;
  service.running = false;
  const supervision::tRList none;
  const check::ServiceView view = check::ReadServiceView("s.json", supervision::StatusJson(service, none));
  EXPECT_EQ(check::ServiceViewWarnings(view, 1).size(), 1u);
  // A stopped service matters only while the configuration lists programs, so a count of 0 gives
  // no warning.
  EXPECT_TRUE(check::ServiceViewWarnings(view, 0).empty());
}

TEST(CheckServiceView, WhatIsNotTheStatusFileIsUnreadable) {
  for (const char* text : {"", "{", "{\"version\":99}", "{\"version\":1,}", "[1,2]", "{\"a\":\"\\uZZZZ\"}",
                           "{\"version\":1} x", "{\"version\":123456789012345678901}"}) {
    EXPECT_FALSE(check::ReadServiceView("s.json", text).readable) << text;
  }
  EXPECT_EQ(check::ServiceViewWarnings(check::ReadServiceView("s.json", "{"), 3).size(), 1u);
}

TEST(CheckServiceView, TimesReadAsUtc) {
  EXPECT_EQ(check::UtcText(0), "1970-01-01 00:00:00 UTC");
  // 19675 whole days make 1,699,920,000 seconds; the 80,000 left over are 22 h, 13 min and 20 s.
  EXPECT_EQ(check::UtcText(1'700'000'000), "2023-11-14 22:13:20 UTC");
}

}  // namespace
