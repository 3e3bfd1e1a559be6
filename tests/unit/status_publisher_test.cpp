// The publisher writes a file only when its text changed, refuses a metrics
// path whose folder users can change, and reports a failing write once.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "app/status_publisher.h"
#include "texts/service_texts.h"

namespace {

// Drives StatusPublisher against files kept in memory, so its decisions can be read from what was
// written and logged. A test sets the answers the fake gives, calls Start with the metrics path
// and then Publish once per simulated check, and counts the paths in writes. Replace notes each
// attempt, failed ones too, but stores the text only on success; Peek then reads that stored text
// back, unless a foreign entry stands at the path. The fixture gives a test one publisher and a
// one-entry list, while the table tests build a new fake and publisher for each row.
class FakePublishedFiles : public platform::PublishedFiles {
 public:
  std::string folderProblem;   // what PrepareStatusFolder returns
  std::string changeable;      // what FolderChangeableByUsers returns
  std::string replaceProblem;  // what Replace returns
  std::vector<std::string> writes;  // paths, in order
  std::map<std::string, std::string> content;
  std::map<std::string, platform::FileAtPath> foreign;  // what stands at a path the fake did not write

  std::string StatusPath() override { return "/run/vessik/status.json"; }
  std::string PrepareStatusFolder() override { return folderProblem; }
  std::string FolderChangeableByUsers(const std::string&) override { return changeable; }
  std::string Replace(const std::string& path, const std::string& text) override {
    writes.push_back(path);
    // A failed replace leaves the old text in place, so content shows what a reader of the file
    // would find.
    if (replaceProblem.empty()) content[path] = text;
    return replaceProblem;
  }
  platform::FileAtPath Peek(const std::string& path, std::size_t headBytes) override {
    // An entry here wins even after a write to the same path, so a test that publishes again would
    // still see the foreign file.
    if (const auto other = foreign.find(path); other != foreign.end()) return other->second;
    const auto written = content.find(path);
    if (written == content.end()) return {};
    return {platform::FileAtPath::Kind::File, written->second.substr(0, headBytes)};
  }
  // As the Linux binding, without links: the folders by their text.
  bool InFolderOf(const std::string& path, const std::string& file) override {
    const std::string folder = file.substr(0, file.rfind('/'));
    // The slash added to the folder keeps a longer name out: /etc/vessik-metrics/vessik.prom does
    // not begin with /etc/vessik/, while /etc/vessik/metrics/vessik.prom does, so folders further
    // down count as inside.
    return path.rfind(folder + "/", 0) == 0;
  }
  std::uint32_t PublisherPid() override { return 1; }
};

struct PublisherFixture : testing::Test {
  FakePublishedFiles files;
  std::vector<std::string> logged;
  // The publisher is given the address of files and its callback writes to logged, so both are
  // declared above it: members are built in order and destroyed in reverse.
  StatusPublisher publisher{&files, [this](const std::string& text, const char*) { logged.push_back(text); }};
  supervision::ServiceFacts service;
  const supervision::PosixCommandLineRules rules;
  supervision::tRList list;

  PublisherFixture() {
    list.Add(std::make_unique<supervision::tRItem>(supervision::EntrySettings{.name = "panel", .section = "panel"},
                                                   rules));
  }
};

TEST_F(PublisherFixture, WritesOnlyWhatChanged) {
  publisher.Start("/var/lib/node_exporter/vessik.prom");
  publisher.Publish(service, list);
  EXPECT_EQ(files.writes.size(), 2u);
  list.Items(0).Status.SawRunning(false, 0, 100);
  publisher.Publish(service, list);
  EXPECT_EQ(files.writes.size(), 4u);
  // Quiet checks: the same view, at later times.
  for (int i = 1; i <= 10; ++i) {
    // The times run from 105 to 150, but service.lastCheckAt is never set here, so the heartbeat
    // does not move either.
    list.Items(0).Status.SawRunning(false, 0, 100 + 5 * i);
    publisher.Publish(service, list);
  }
  EXPECT_EQ(files.writes.size(), 4u);
  EXPECT_NE(files.content["/var/lib/node_exporter/vessik.prom"].find("vessik_program_running{section=\"panel\"} 1"),
            std::string::npos);
  EXPECT_TRUE(logged.empty());
}

// A quiet service rewrites both files for the heartbeat alone once
// kHeartbeatTicks ticks' time has passed since they were last written, and
// a change that is more than the heartbeat at once; the pace follows the
// tick.
TEST(PublisherHeartbeat, QuietFilesAreRewrittenOnceAMinuteOfTicks) {
  struct Case {
    std::chrono::milliseconds tick;
    std::vector<std::int64_t> writtenAt;  // the heartbeats each write carried
  };
  // Both rows leave twelve ticks between heartbeats: 12 x 5 s is 60 and 12 x 1 s is 12. The change
  // at 1130 restarts the count, so the first row goes on at 1190, not 1180, and the second at
  // 1142, not 1132; the next after 1190 would be 1250 or 1202, past the loop's end.
  const Case cases[] = {
      {std::chrono::milliseconds(5000), {1000, 1060, 1120, 1130, 1190}},
      {std::chrono::milliseconds(1000), {1000, 1012, 1024, 1036, 1048, 1060, 1072, 1084, 1096, 1108, 1120, 1130,
                                         1142, 1154, 1166, 1178, 1190}},
  };
  for (const Case& c : cases) {
    FakePublishedFiles files;
    StatusPublisher publisher(&files, [](const std::string&, const char*) {}, nullptr, c.tick);
    const supervision::PosixCommandLineRules rules;
    supervision::tRList list;
    list.Add(std::make_unique<supervision::tRItem>(supervision::EntrySettings{.name = "panel", .section = "panel"},
                                                   rules));
    supervision::ServiceFacts service;
    publisher.Start("/var/lib/prometheus/node-exporter/vessik.prom");
    std::vector<std::int64_t> writtenAt;
    for (std::int64_t now = 1000; now <= 1200; ++now) {
      service.lastCheckAt = now;
      // Something other than the heartbeat changes at 1130.
      if (now == 1130) list.Items(0).Status.SawRunning(false, 0, now);
      const std::size_t before = files.writes.size();
      publisher.Publish(service, list);
      if (files.writes.size() == before) continue;
      EXPECT_EQ(files.writes.size(), before + 2) << "both files at once";
      writtenAt.push_back(now);
    }
    EXPECT_EQ(writtenAt, c.writtenAt) << c.tick.count();
    // The loop ends at 1200, yet both files still hold 1190: a heartbeat held back reaches neither
    // until the next write.
    EXPECT_NE(files.content["/run/vessik/status.json"].find("\"lastCheck\":1190"), std::string::npos);
    EXPECT_NE(files.content["/var/lib/prometheus/node-exporter/vessik.prom"].find(
                  "\nvessik_last_check_timestamp_seconds 1190\n"),
              std::string::npos);
  }
}

// A restarted service writes both files at once, whatever they hold.
TEST_F(PublisherFixture, AStartWritesBothFilesAtOnce) {
  publisher.Start("/var/lib/node_exporter/vessik.prom");
  publisher.Publish(service, list);
  // Nothing changed since the first Publish, so without this second Start the next one would write
  // nothing and the count would stay at 2.
  publisher.Start("/var/lib/node_exporter/vessik.prom");
  publisher.Publish(service, list);
  EXPECT_EQ(files.writes.size(), 4u);
}

TEST_F(PublisherFixture, MetricsPathInAFolderUsersCanChangeIsRefused) {
  files.changeable = "\"/tmp\" is writable by others (mode 1777)";
  publisher.Start("/tmp/vessik.prom");
  publisher.Publish(service, list);
  EXPECT_EQ(files.writes, std::vector<std::string>{"/run/vessik/status.json"});
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "The metrics file \"/tmp/vessik.prom\" is not written: its folder can be changed by "
                       "ordinary users: \"/tmp\" is writable by others (mode 1777)");
}

// Written over whatever is there, a metrics file among the service's own
// files could replace the configuration or the status file.
TEST_F(PublisherFixture, MetricsPathAmongTheServicesOwnFilesIsRefused) {
  const char* const config = "/etc/vessik/Vessik.ini";
  const struct {
    const char* path;
    const char* beside;  // null: written
  } cases[] = {
      {"/etc/vessik/Vessik.ini", config},
      {"/etc/vessik/vessik.prom", config},
      {"/etc/vessik/metrics/vessik.prom", config},
      {"/run/vessik/status.json", "/run/vessik/status.json"},
      {"/run/vessik/launches/vessik.prom", "/run/vessik/status.json"},
      {"/etc/vessik-metrics/vessik.prom", nullptr},
      {"/var/lib/prometheus/node-exporter/vessik.prom", nullptr},
  };
  for (const auto& c : cases) {
    FakePublishedFiles own;
    std::vector<std::string> said;
    StatusPublisher fresh(&own, [&](const std::string& text, const char*) { said.push_back(text); });
    // The configuration's path goes to Start, while the status file's path comes from StatusPath,
    // so either file can be the one named in the message.
    fresh.Start(c.path, config);
    fresh.Publish(service, list);
    if (c.beside == nullptr) {
      EXPECT_EQ(own.writes.size(), 2u) << c.path;
      EXPECT_TRUE(said.empty()) << c.path;
      continue;
    }
    EXPECT_EQ(own.writes, std::vector<std::string>{"/run/vessik/status.json"}) << c.path;
    ASSERT_EQ(said.size(), 1u) << c.path;
    EXPECT_EQ(said[0], "The metrics file \"" + std::string(c.path) + "\" is not written: it would lie in the folder of \"" +
                           c.beside +
                           "\", among the service's own files, where writing it could replace one of them. Name a file "
                           "in the folder the exporter's textfile collector reads")
        << c.path;
  }
}

// Only a file the service wrote, or none, is replaced: a slip that names a
// system file or another program's output destroys nothing.
TEST_F(PublisherFixture, MetricsPathHoldingWhatTheServiceDidNotWriteIsRefused) {
  using Kind = platform::FileAtPath::Kind;
  // A file must begin as the service's metrics do: "# HELP vess" matches only part of that
  // beginning and is refused, though an empty file, which has nothing to lose, is replaced.
  const struct {
    const char* what;
    platform::FileAtPath there;
    bool written;
  } cases[] = {
      {"a system file", {Kind::File, "root:x:0:0:root:/r"}, false},
      {"another exporter's metrics", {Kind::File, "# HELP node_cpu_seco"}, false},
      {"a folder, a link or a device", {Kind::Other, ""}, false},
      {"the start of ours, cut short", {Kind::File, "# HELP vess"}, false},
      {"the service's own metrics", {Kind::File, "# HELP vessik_up Whe"}, true},
      {"an empty file", {Kind::File, ""}, true},
      {"nothing", {Kind::Nothing, ""}, true},
  };
  for (const auto& c : cases) {
    FakePublishedFiles own;
    own.foreign["/srv/metrics.prom"] = c.there;
    std::vector<std::string> said;
    StatusPublisher fresh(&own, [&](const std::string& text, const char*) { said.push_back(text); });
    fresh.Start("/srv/metrics.prom");
    fresh.Publish(service, list);
    // content gains the path only through Replace, so its presence proves a write whatever Peek
    // reports.
    EXPECT_EQ(own.content.count("/srv/metrics.prom"), c.written ? 1u : 0u) << c.what;
    EXPECT_EQ(said.size(), c.written ? 0u : 1u) << c.what;
    // EXPECT_EQ above does not stop the test, so said may be empty here and said[0] out of range.
    if (!c.written && !said.empty()) {
      EXPECT_EQ(said[0], texts::MetricsFileNotTheServices("/srv/metrics.prom"));
    }
  }
}

TEST_F(PublisherFixture, NoMetricsKeyWritesTheStatusAlone) {
  publisher.Start("");
  publisher.Publish(service, list);
  EXPECT_EQ(files.writes, std::vector<std::string>{"/run/vessik/status.json"});
}

TEST_F(PublisherFixture, FailuresAreLoggedOnceAndRetried) {
  files.replaceProblem = "\"/run/vessik/status.json.new\" could not be created (No space left on device)";
  publisher.Start("");
  publisher.Publish(service, list);
  publisher.Publish(service, list);
  // With no metrics path, each entry is a try at the status file: the second Publish tries again
  // though the text is unchanged, because the first never got written, but it logs nothing new.
  EXPECT_EQ(files.writes.size(), 2u);
  EXPECT_EQ(logged.size(), 1u);
  files.replaceProblem.clear();
  publisher.Publish(service, list);
  publisher.Publish(service, list);
  // The third try succeeds and the fourth Publish finds nothing changed, so the count stops at 3,
  // not 4.
  EXPECT_EQ(files.writes.size(), 3u);
}

TEST_F(PublisherFixture, AnUnsafeStatusFolderIsNotWritten) {
  files.folderProblem = "The status folder \"/run/vessik\" is writable by others (mode 0777)";
  publisher.Start("");
  publisher.Publish(service, list);
  // The folder's problem keeps Replace from being called at all, not merely from succeeding.
  EXPECT_TRUE(files.writes.empty());
  ASSERT_EQ(logged.size(), 1u);
}

}  // namespace
