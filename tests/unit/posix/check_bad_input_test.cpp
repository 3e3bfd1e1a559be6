// The check on bad configuration files, through the Linux opener and reader
// the service uses: a missing file, a folder in its place and binary garbage
// each give a clear report and a status, never an ended program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "check/json_value.h"
#include "check/run_check.h"
#include "check_world.h"
#include "platform/posix/profile/ini_file.h"
#include "platform/posix/trust/trusted_profile.h"
#include "posix/posix_test_support.h"

namespace {

using check_test::CheckWorld;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome RunCheckOn(CheckWorld& world, platform::ProfileOpener opener, const std::string& path, bool json) {
  check::CheckInputs inputs = world.Inputs();
  inputs.openProfile = std::move(opener);
  inputs.configurationPath = path;
  std::ostringstream out, err;
  Outcome outcome;
  outcome.status = check::RunCheck(json ? std::vector<std::string>{"--json"} : std::vector<std::string>{},
                                   inputs, false, "vessik-check", out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// Bytes from a fixed generator: brackets, '=', zero bytes, feeds and
// invalid UTF-8 all turn up.
std::string Garbage(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 16);
  }
  return bytes;
}

TEST(CheckBadInput, AMissingFileIsReportedWithStatus2) {
  posix_test::TempDir dir;
  CheckWorld world(CheckWorld::Style::Posix);
  const Outcome text = RunCheckOn(world, &platform::posix::OpenTrustedProfile, dir.File("Vessik.ini"), false);
  EXPECT_EQ(text.status, 2);
  EXPECT_NE(text.out.find("does not exist: the service keeps nothing running"), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "");
}

TEST(CheckBadInput, AFolderInItsPlaceIsUntrustedWithTheServicesReason) {
  posix_test::TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("Vessik.ini").c_str(), 0755), 0);
  CheckWorld world(CheckWorld::Style::Posix);
  const Outcome text = RunCheckOn(world, &platform::posix::OpenTrustedProfile, dir.File("Vessik.ini"), false);
  EXPECT_EQ(text.status, 2);
  EXPECT_NE(text.out.find("untrusted: the service reads it as empty"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("is not a regular file"), std::string::npos) << text.out;
}

// The trust rule would refuse a file under /tmp, so these go through the
// service's reader alone: what it makes of the bytes is what is reported.
TEST(CheckBadInput, BinaryGarbageGivesAValidReport) {
  posix_test::TempDir dir;
  CheckWorld world(CheckWorld::Style::Posix);
  const auto readOnly = [](const std::string& path) {
    return platform::OpenedProfile{posix_test::OpenIniFile(path), "", false};
  };
  for (const std::string& bytes : {Garbage(1 << 20), std::string(4096, '\0'), std::string("\xff\xfe[\0]\n=\"\n", 9)}) {
    const std::string path = dir.Write("Vessik.ini", bytes);
    const Outcome json = RunCheckOn(world, readOnly, path, true);
    const std::optional<check::JsonValue> value = check::ParseJson(json.out);
    ASSERT_TRUE(value) << json.out.substr(0, 400);
    EXPECT_EQ(value->Member("status").number, json.status);
    EXPECT_TRUE(json.status == 0 || json.status == 1);
    const Outcome text = RunCheckOn(world, readOnly, path, false);
    EXPECT_EQ(text.status, json.status);
    EXPECT_NE(text.out.find("\n\nConfiguration "), std::string::npos);
    EXPECT_EQ(text.out.rfind(text.status == 0 ? "OK - " : "WARNING - ", 0), 0u);
  }
  // Nothing the reader can take for a program: the report says so.
  const Outcome zeros = RunCheckOn(world, readOnly, dir.Write("Vessik.ini", std::string(4096, '\0')), false);
  EXPECT_EQ(zeros.status, 1);
  EXPECT_NE(zeros.out.find("The configuration lists no programs"), std::string::npos);
}

}  // namespace
