// A launch record's text, read back exactly, and every text that is not
// exactly one record refused; and the rule that adopts a recorded launch.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/follow/launch_adoption.h"
#include "platform/win32/follow/launch_record.h"

namespace {

using platform::win32::Adoption;
using platform::win32::AdoptionOf;
using platform::win32::LaunchRecord;
using platform::win32::ParseLaunchRecord;
using platform::win32::RecordedLaunchNow;

// In order: job name, session, first process, handed over, and the processes seen. A process is
// its id with a second 64-bit number, and the first process stands in the list again. No user is
// given, so the text below has no user line.
const LaunchRecord kRecord{"SVessik-Kiosk%@1-00000000000000AB", 1, {4242, 133000000000000001ull}, true,
                           {{4242, 133000000000000001ull}, {4300, 133000000000000002ull}}};

// Written out by hand, so that a change to the form shows up here even if writer and reader change
// together. The form's own line comes first, then one field a line, with one "process=" line for
// each process.
const std::string kText =
    "vessik-launch 1\njob=SVessik-Kiosk%@1-00000000000000AB\nsession=1\nfirst=4242 133000000000000001\n"
    "handed-over=1\nprocess=4242 133000000000000001\nprocess=4300 133000000000000002\n";

// LaunchRecordText has no using line; it is found through the namespace of its LaunchRecord
// argument.
TEST(LaunchRecord, ReadsBackAsWritten) {
  EXPECT_EQ(LaunchRecordText(kRecord), kText);
  EXPECT_EQ(ParseLaunchRecord(kText), kRecord);
  // Only the first process is set. The job name, the list and the user keep their defaults and
  // must still read back.
  LaunchRecord bare;
  bare.first = {1, 2};
  EXPECT_EQ(ParseLaunchRecord(LaunchRecordText(bare)), bare);
  LaunchRecord withUser = kRecord;
  withUser.user = "S-1-5-21-1004336348-1177238915-682003330-1001";
  EXPECT_EQ(ParseLaunchRecord(LaunchRecordText(withUser)), withUser);
  // The line ends on both sides show that the user has a whole line of its own.
  EXPECT_NE(LaunchRecordText(withUser).find("\nuser=S-1-5-21-1004336348-1177238915-682003330-1001\n"),
            std::string::npos);
}

TEST(LaunchRecord, RefusesWhatIsNotExactlyOneRecord) {
  // Changes the first place where the text occurs and leaves kText alone. The text must occur in
  // kText: otherwise find gives npos and replace throws, which fails the test before anything is
  // parsed.
  auto replaced = [](const std::string& from, const std::string& to) {
    std::string text = kText;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Each text is the good one with a small change, so a refusal points at one rule. 4294967296 is
  // 2^32, one more than a 32-bit session holds.
  const std::string refused[] = {
      "",
      kText.substr(0, kText.size() - 1),                     // no last line end
      replaced("vessik-launch 1", "vessik-launch 2"),        // another form
      replaced("session=1\n", ""),                           // a field missing
      replaced("session=1\n", "session=1\nsession=1\n"),     // a field twice
      replaced("session=1", "session=+1"),                   // not digits alone
      replaced("session=1", "session=4294967296"),           // out of range
      replaced("first=4242 ", "first=4242  "),               // two blanks
      replaced("first=4242 133000000000000001", "first=4242"),
      replaced("handed-over=1", "handed-over=yes"),
      replaced("job=SVessik", "job=SV\\essik"),              // a backslash in a job name
      replaced("job=SVessik", "job=SV\tessik"),              // a control byte
      replaced("process=4300", "process=43x0"),
      replaced("handed-over=1\n", "handed-over=1\nowner=me\n"),  // an unknown field
      replaced("handed-over=1\n", "handed-over=1\nuser=S-1-5-18\nuser=S-1-5-18\n"),  // a user twice
      replaced("handed-over=1\n", "handed-over=1\nuser=alice\n"),      // a user by name
      replaced("handed-over=1\n", "handed-over=1\nuser=S-1-5--18\n"),  // no SID string
      replaced("handed-over=1\n", "handed-over=1\nuser=S-1-5-\n"),
      replaced("handed-over=1\n", "handed-over=1\nuser=\n"),
      replaced("handed-over=1\n", "handed-over=1\n\n"),          // an empty line
      kText + std::string(70000, 'x') + "\n",                    // too long
  };
  for (const std::string& text : refused) EXPECT_FALSE(ParseLaunchRecord(text).has_value()) << text;
}

TEST(LaunchAdoption, AdoptsOnlyWhatStillRunsOfTheLaunch) {
  struct Case {
    const char* what;
    bool handedOver;
    RecordedLaunchNow now;
    Adoption expected;
  };
  // The facts in braces are: the job exists, it holds a process, the first process runs, and how
  // many recorded processes still run. Not handed over, only the third counts, even with the job
  // gone. Handed over, the job decides as long as it exists: {true, false, false, 1} gives None
  // although a recorded process runs. Only without a job does the last number decide.
  const Case cases[] = {
      {"first process runs", false, {true, true, true, 0}, Adoption::FollowFirstProcess},
      {"first process runs, job gone", false, {false, false, true, 0}, Adoption::FollowFirstProcess},
      {"first process gone, helper runs: ended unseen", false, {true, true, false, 1}, Adoption::None},
      {"first process gone, nothing runs", false, {false, false, false, 0}, Adoption::None},
      {"handed over, job holds a process", true, {true, true, false, 0}, Adoption::WhileJobHolds},
      {"handed over, job empty", true, {true, false, false, 1}, Adoption::None},
      {"handed over, job gone, recorded helper runs", true, {false, false, false, 1}, Adoption::WhileRecordedRun},
      {"handed over, job gone, nothing recorded runs", true, {false, false, false, 0}, Adoption::None},
  };
  for (const Case& c : cases) {
    // A copy, so that one case's flag does not reach the next.
    LaunchRecord record = kRecord;
    record.handedOver = c.handedOver;
    EXPECT_EQ(AdoptionOf(record, c.now), c.expected) << c.what;
  }
}

}  // namespace
