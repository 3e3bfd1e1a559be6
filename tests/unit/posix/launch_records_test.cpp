// Each entry's current launch, recorded for a restarted service: what a
// record says survives the round trip, one record per entry, and anything
// that is not a whole record in a regular file of a folder only the service
// may change is no launch, read without following a link or waiting on a
// FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "platform/posix/follow/launch_records.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::LaunchRecord;
using platform::posix::LaunchRecords;
using platform::posix::ParseRecord;
using platform::posix::RecordText;
using posix_test::TempDir;

LaunchRecord KeeperRecord() {
  LaunchRecord record;
  record.mode = LaunchRecord::Mode::Keeper;
  record.keeper = {41, 1000};
  record.first = {42, 1001};
  record.session = "c7";
  return record;
}

LaunchRecord CgroupRecord(LaunchRecord::Mode mode) {
  LaunchRecord record;
  record.mode = mode;
  record.cgroup = "/user.slice/user-1000.slice/vessik-Panel-42.scope";
  record.cgroupId = 5577;
  record.first = {42, 1001};
  record.session = "3";
  record.handedOver = true;
  return record;
}

TEST(LaunchRecordsTest, EveryModeSurvivesTheRoundTrip) {
  TempDir dir;
  const LaunchRecords records(dir.File("launches"));
  LaunchRecord watched = CgroupRecord(LaunchRecord::Mode::Cgroup);
  watched.watchdog = platform::posix::WatchdogRecord{std::string(32, 'a'), 65534, 65533};
  LaunchRecord withUser = KeeperRecord();
  withUser.uid = 1000;
  LaunchRecord watchedWithUser = watched;
  watchedWithUser.uid = 0;
  for (const LaunchRecord& record : {KeeperRecord(), CgroupRecord(LaunchRecord::Mode::Scope),
                                     CgroupRecord(LaunchRecord::Mode::Cgroup), watched, withUser, watchedWithUser}) {
    ASSERT_TRUE(records.Write("Panel", record));
    EXPECT_EQ(records.Read("Panel"), record) << RecordText(record);
  }
  LaunchRecord noSession = KeeperRecord();
  noSession.session.clear();
  EXPECT_EQ(ParseRecord(RecordText(noSession)), noSession);
  struct stat folder {};
  ASSERT_EQ(::stat(dir.File("launches").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
}

// One record per section name, however alike the names; a removal takes only
// the record it was asked for, and only while it is still that one.
TEST(LaunchRecordsTest, KeepsOneRecordPerEntry) {
  TempDir dir;
  const LaunchRecords records(dir.File("launches"));
  LaunchRecord slash = KeeperRecord(), backslash = KeeperRecord();
  backslash.keeper.pid = 77;
  ASSERT_TRUE(records.Write("A/B", slash));
  ASSERT_TRUE(records.Write("A\\B", backslash));
  EXPECT_EQ(records.Read("A/B"), slash);
  EXPECT_EQ(records.Read("A\\B"), backslash);
  records.Remove("A/B", backslash);
  EXPECT_EQ(records.Read("A/B"), slash) << "a later launch's record stays";
  records.Remove("A/B", slash);
  EXPECT_FALSE(records.Read("A/B"));
  EXPECT_TRUE(records.Read("A\\B"));
  EXPECT_FALSE(records.Read("Other"));
}

// Any text that is not a whole record of this form is no launch: an older
// service's records, cut or padded ones, a mode without what it names.
TEST(LaunchRecordsTest, ARecordOfAnotherFormIsNoLaunch) {
  const std::string good = RecordText(KeeperRecord());
  const std::string scope = RecordText(CgroupRecord(LaunchRecord::Mode::Scope));
  const std::string watchdog = "watchdog " + std::string(32, 'f') + " 1000 1000\n";
  const std::string user = "user 1000\n";
  EXPECT_TRUE(ParseRecord(good + watchdog));
  EXPECT_EQ(ParseRecord(good + user + watchdog)->uid, 1000u);
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string kCases[] = {
      "",
      "keeper 41 1000\n",  // the keeper-only record of an older service
      "4242 1000 1000\n",
      good.substr(0, good.size() - 1),  // no line end
      good + "extra 1\n",
      replaced(good, "vessik launch 1", "vessik launch 2"),
      replaced(good, "mode keeper", "mode job"),
      replaced(good, "keeper 41 1000", "keeper 1 1000"),
      replaced(good, "keeper 41 1000", "keeper -41 1000"),
      replaced(good, "first 42 1001", "first 42"),
      replaced(good, "first 42 1001", "first 42 10x1"),
      replaced(good, "session c7", "session c 7"),
      replaced(good, "handed-over no", "handed-over maybe"),
      replaced(scope, "5577 /user.slice", "5577 user.slice"),
      replaced(scope, "5577 /user.slice/user-1000.slice/vessik-Panel-42.scope", "5577 -"),
      good + replaced(watchdog, " 1000\n", "\n"),
      good + replaced(watchdog, "ffff", "../x"),
      good + replaced(watchdog, "ffff", "FFFF"),
      good + replaced(watchdog, "ffff", "fff"),
      good + replaced(watchdog, " 1000 1000", " 1000 x"),
      good + watchdog + watchdog,
      good + user + user,
      good + watchdog + user,  // out of order
      good + "user -1\n",
      good + "user 10x0\n",
      good + "user \n",
      good + "user 4294967296\n",
  };
  for (const std::string& text : kCases) EXPECT_FALSE(ParseRecord(text)) << text;
  EXPECT_TRUE(ParseRecord(good));
}

// What lies in the folder in place of a record: a FIFO (read at once, not
// waited on), a link to a good record elsewhere, a folder, an oversized
// file. Each is no launch.
TEST(LaunchRecordsTest, OnlyARegularFileIsARecord) {
  TempDir dir, elsewhere;
  const LaunchRecords records(dir.File("launches"));
  ASSERT_TRUE(records.Write("Panel", KeeperRecord()));
  const std::string file = dir.File("launches/vessik-Panel-launch");
  ASSERT_TRUE(records.Read("Panel"));
  const std::string good = elsewhere.Write("record", RecordText(KeeperRecord()));

  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(records.Read("Panel")) << "a FIFO";
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5)) << "never waits on a FIFO";

  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::symlink(good.c_str(), file.c_str()), 0);
  EXPECT_FALSE(records.Read("Panel")) << "a link";

  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
  EXPECT_FALSE(records.Read("Panel")) << "a folder";
  ASSERT_EQ(::rmdir(file.c_str()), 0);

  dir.Write("launches/vessik-Panel-launch", RecordText(KeeperRecord()) + std::string(5000, '\n'), 0600);
  EXPECT_FALSE(records.Read("Panel")) << "oversized";
  ASSERT_TRUE(records.Write("Panel", KeeperRecord()));
  EXPECT_TRUE(records.Read("Panel")) << "a new record replaces whatever was there";
}

// A folder others could change, or a link in place of the folder, holds no
// launch, and none is written into it.
TEST(LaunchRecordsTest, AFolderOthersCouldChangeHoldsNoLaunch) {
  TempDir dir;
  const LaunchRecords records(dir.File("launches"));
  ASSERT_TRUE(records.Write("Panel", KeeperRecord()));
  ASSERT_EQ(::chmod(dir.File("launches").c_str(), 0777), 0);
  EXPECT_FALSE(records.Read("Panel"));
  EXPECT_FALSE(records.Write("Panel", KeeperRecord()));
  ASSERT_EQ(::chmod(dir.File("launches").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(dir.File("launches").c_str(), dir.File("linked").c_str()), 0);
  EXPECT_FALSE(LaunchRecords(dir.File("linked")).Read("Panel"));
}

}  // namespace
