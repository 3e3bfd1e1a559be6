// The publisher writes a file only when its text changed, refuses a metrics
// path whose folder users can change, and reports a failing write once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/status_publisher.h"

namespace {

class FakePublishedFiles : public platform::PublishedFiles {
 public:
  std::string folderProblem;   // what PrepareStatusFolder returns
  std::string changeable;      // what FolderChangeableByUsers returns
  std::string replaceProblem;  // what Replace returns
  std::vector<std::string> writes;  // paths, in order
  std::map<std::string, std::string> content;

  std::string StatusPath() override { return "/run/vessik/status.json"; }
  std::string PrepareStatusFolder() override { return folderProblem; }
  std::string FolderChangeableByUsers(const std::string&) override { return changeable; }
  std::string Replace(const std::string& path, const std::string& text) override {
    writes.push_back(path);
    if (replaceProblem.empty()) content[path] = text;
    return replaceProblem;
  }
  std::uint32_t PublisherPid() override { return 1; }
};

struct PublisherFixture : testing::Test {
  FakePublishedFiles files;
  std::vector<std::string> logged;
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
    list.Items(0).Status.SawRunning(false, 0, 100 + 5 * i);
    publisher.Publish(service, list);
  }
  EXPECT_EQ(files.writes.size(), 4u);
  EXPECT_NE(files.content["/var/lib/node_exporter/vessik.prom"].find("vessik_program_running{section=\"panel\"} 1"),
            std::string::npos);
  EXPECT_TRUE(logged.empty());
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
  EXPECT_EQ(files.writes.size(), 2u);
  EXPECT_EQ(logged.size(), 1u);
  files.replaceProblem.clear();
  publisher.Publish(service, list);
  publisher.Publish(service, list);
  EXPECT_EQ(files.writes.size(), 3u);
}

TEST_F(PublisherFixture, AnUnsafeStatusFolderIsNotWritten) {
  files.folderProblem = "The status folder \"/run/vessik\" is writable by others (mode 0777)";
  publisher.Start("");
  publisher.Publish(service, list);
  EXPECT_TRUE(files.writes.empty());
  ASSERT_EQ(logged.size(), 1u);
}

}  // namespace
