// vessik-check on a real machine (as root, in the fixture's private mount
// namespace): with a watched recorder running it shows the recorder running
// with its pid and user; a shell-script entry shows how it is recognised;
// the seat0 fixture's session is the console; a login screen and an
// untrusted file are reported as the service sees them. The service itself
// never runs here: the check alone looks.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class CheckTool : public LinuxServiceTest {
 protected:
  void TearDown() override {
    if (helper_ > 0) {
      ::kill(helper_, SIGKILL);
      ::waitpid(helper_, nullptr, 0);
    }
    LinuxServiceTest::TearDown();
  }

  // Starts `path` as a watched program would run, and waits for its record.
  pid_t StartHelper(const std::string& path) {
    helper_ = ::fork();
    if (helper_ == 0) {
      ::execl(path.c_str(), path.c_str(), "--kiosk", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    EXPECT_TRUE(WaitForRecords(1, Seconds(30)));
    return helper_;
  }

  std::string Script() const {
    const std::string path = ProgramFolder() + "/panel.sh";
    std::ofstream(path) << "#!/bin/sh\nexec sleep 1000\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }

  pid_t helper_ = -1;
};

TEST_F(CheckTool, ShowsARunningHelperWithItsPidAndHowAScriptIsRecognised) {
  const std::string recorder = InstallRecorder("recorder");
  const std::string script = Script();
  WriteConfig("[OPTIONS]\nStartDelay=20\n[Recorder]\nexe=" + recorder + " --kiosk\n[Panel]\nexe=" + script +
              "\n[Gone]\nexe=/opt/nowhere/gone\n");
  const pid_t pid = StartHelper(recorder);
  std::string out, err;
  const int status = RunCheck({}, out, err);
  std::cout << out;
  EXPECT_EQ(status, 1) << err;  // the missing program
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("  file          read and trusted\n"), std::string::npos);
  EXPECT_NE(out.find("  start delay   StartDelay=20, read as 20 s: 5 ticks of 5 s"), std::string::npos);
  EXPECT_NE(out.find("  console       nobody (session c1, type x11, class user)\n"), std::string::npos);
  EXPECT_NE(out.find("  running       yes: pid " + std::to_string(pid) + ", user root, session "),
            std::string::npos);
  EXPECT_NE(out.find("  recognised    a process running " + script +
                     "; or while what the service started for it runs\n"),
            std::string::npos);
  EXPECT_NE(out.find("  starts in     " + ProgramFolder() + "\n"), std::string::npos);
  EXPECT_NE(out.find("The program file of [Gone] does not exist: /opt/nowhere/gone"), std::string::npos);
  EXPECT_EQ(out.rfind("WARNING - The program file of [Gone] does not exist | programs=3;;;0 running=1;;;0 missing=2;;;0 "
                      "failing=0;;;0\n",
                      0),
            0u);

  std::string json;
  EXPECT_EQ(RunCheck({"--json"}, json, err), 1);
  std::cout << json;
  EXPECT_NE(json.find("\"processes\":[{\"pid\":" + std::to_string(pid) + ",\"name\":\"" + recorder +
                      "\",\"user\":\"root\""),
            std::string::npos);
  EXPECT_EQ(json.find('\x1b'), std::string::npos);
}

TEST_F(CheckTool, ALoginScreenIsNobodyAndAnUntrustedFileIsStatus2) {
  WriteSession("greeter");
  WriteConfig("[Clock]\nexe=/bin/sleep 1000\n", 0666);
  std::string out, err;
  EXPECT_EQ(RunCheck({}, out, err), 2);
  std::cout << out;
  EXPECT_EQ(out.rfind("CRITICAL - /etc/vessik/Vessik.ini is untrusted: read as empty | programs=0;;;0 running=0;;;0 "
                      "missing=0;;;0 failing=0;;;0\n",
                      0),
            0u);
  EXPECT_NE(out.find("  console       nobody counts: session c1 is a login screen (class greeter)\n"),
            std::string::npos);
  EXPECT_NE(out.find("  file          untrusted: the service reads it as empty\n"), std::string::npos);
  EXPECT_NE(out.find("is writable by others (mode 666)"), std::string::npos);
  EXPECT_EQ(out.find("[Clock]"), std::string::npos);
}

// The same configuration saved byte for byte, as UTF-8 with a mark and as
// UTF-16 with a mark reads as the same entries; one that cannot be
// converted is unreadable, with status 2 and the reason.
TEST_F(CheckTool, EveryEncodingReadsTheSameAndAnUnconvertibleOneIsStatus2) {
  const std::string text = "[OPTIONS]\r\nStartDelay=20\r\n[Caf\xC3\xA9]\r\nexe=/opt/caf\xC3\xA9/app --x\r\n";
  std::string utf16 = "\xFF\xFE";
  for (const char16_t c : u"[OPTIONS]\r\nStartDelay=20\r\n[Caf\u00e9]\r\nexe=/opt/caf\u00e9/app --x\r\n") {
    if (c == u'\0') break;
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  std::string outputs[3];
  const std::string forms[3] = {text, "\xEF\xBB\xBF" + text, utf16};
  for (int i = 0; i < 3; ++i) {
    WriteConfig(forms[i]);
    std::string err;
    EXPECT_EQ(RunCheck({"--json"}, outputs[i], err), 1) << err;  // the program does not exist
  }
  EXPECT_NE(outputs[0].find("\"name\":\"Caf\xC3\xA9\",\"hasExe\":true,\"commandLine\":\"/opt/caf\xC3\xA9/app --x\""),
            std::string::npos)
      << outputs[0];
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(outputs[2], outputs[0]);

  WriteConfig(utf16 + "\x41");  // half a character at the end
  std::string out, err;
  EXPECT_EQ(RunCheck({}, out, err), 2);
  std::cout << out;
  EXPECT_NE(out.find("  file          unreadable: the service reads it as empty\n"), std::string::npos);
  EXPECT_NE(out.find("it is saved as UTF-16 (\"Unicode\") and ends in half a character"), std::string::npos);
  EXPECT_EQ(out.find("[Caf"), std::string::npos);
}

// A relative entry is found as the service finds it, from its current
// folder "/" (systemd's), not from the operator's; the check says so, and
// its first line sums up as monitoring plugins do.
TEST_F(CheckTool, RelativeEntriesResolveFromTheServicesFolder) {
  WriteConfig("[Shell]\nexe=bin/sh -c true\n");
  // The operator works in a folder without bin/sh.
  std::filesystem::create_directories(ProgramFolder());
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(ProgramFolder());
  std::string out, err;
  const int status = RunCheck({}, out, err);
  std::filesystem::current_path(before);
  std::cout << out;
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(out.rfind("OK - 1 program, ", 0), 0u);
  EXPECT_NE(out.find("  relative      programs without a full path are found as the service finds them, from "
                     "the service's current folder (/)\n"),
            std::string::npos);
  EXPECT_EQ(out.find("(does not exist)"), std::string::npos);
  EXPECT_NE(out.find("  file          /"), std::string::npos);
}

// Run as an ordinary user (nobody, as a monitoring agent runs it), the check
// cannot see other users' processes: it takes each entry's state from the
// running service's status file and says so. A configuration only root may
// read is UNKNOWN, not CRITICAL.
TEST_F(CheckTool, AnOrdinaryUserGoesByTheServicesStatusFile) {
  const std::string recorder = InstallRecorder("recorder");
  WriteConfig("[OPTIONS]\nStartDelay=0\n[Recorder]\nexe=" + recorder + " --kiosk\n");
  StartService();
  ASSERT_TRUE(WaitForRecords(1, Ticks(10)));
  const std::vector<std::string> asNobody{"--reuid=65534", "--regid=65534", "--clear-groups", VESSIK_CHECK_BINARY};
  std::string out, err;
  int status = -1;
  for (int tick = 0; tick < 10 && out.find(" 1 running") == std::string::npos; ++tick) {
    std::this_thread::sleep_for(Ticks(1));
    status = RunToEnd("/usr/bin/setpriv", asNobody, out, err);
  }
  std::cout << out;
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(out.rfind("OK - 1 program, 1 running as the service says, ", 0), 0u);
  EXPECT_NE(out.find(" | programs=1;;;0 running=1;;;0 missing=0;;;0 failing=0;;;0"), std::string::npos);
  EXPECT_NE(out.find("  running       yes, as the service's status file says\n"), std::string::npos);
  EXPECT_NE(out.find("this user cannot see other users' processes"), std::string::npos);

  ::chmod("/etc/vessik/Vessik.ini", 0600);
  EXPECT_EQ(RunToEnd("/usr/bin/setpriv", asNobody, out, err), 3);
  std::cout << out;
  EXPECT_EQ(out.rfind("UNKNOWN - cannot read /etc/vessik/Vessik.ini: run as root or an administrator\n", 0), 0u);
}

// --config judges a candidate in any folder, whoever owns it: sound (0),
// with a warning (1), unreadable by the service (2), missing or no file (3).
TEST_F(CheckTool, ACandidateIsJudgedBeforeItIsInstalled) {
  std::filesystem::create_directories(ProgramFolder());
  const std::string folder = ProgramFolder();
  std::ofstream(folder + "/sound.ini") << "[Shell]\nexe=/bin/sh -c true\n";
  std::ofstream(folder + "/warning.ini") << "[Gone]\nexe=/opt/nowhere/gone\n";
  std::ofstream(folder + "/unreadable.ini") << std::string("\xFF\xFE[\0A", 5);
  ::chmod((folder + "/sound.ini").c_str(), 0666);  // its owner and rights are not judged
  const struct {
    std::string file;
    int status;
    std::string first;
  } cases[] = {
      {"sound.ini", 0, "OK - candidate " + folder + "/sound.ini: 1 program, nothing to warn about | "},
      {"warning.ini", 1, "WARNING - candidate " + folder + "/warning.ini: The program file of [Gone] does not exist"},
      {"unreadable.ini", 2, "CRITICAL - candidate " + folder + "/unreadable.ini: the service cannot read it"},
      {"missing.ini", 3, "UNKNOWN - candidate " + folder + "/missing.ini does not exist\n"},
      {"", 3, "UNKNOWN - candidate " + folder + "/ is not"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunCheck({"--config", folder + "/" + c.file}, out, err), c.status) << out;
    std::cout << out;
    // The temporary folder's long name cuts the reason at 80 characters.
    EXPECT_EQ(out.rfind(c.first.substr(0, std::min<std::size_t>(77, c.first.find(" is not"))), 0), 0u) << out;
    EXPECT_EQ(out.find("  console "), std::string::npos);
  }
  std::string json, err;
  EXPECT_EQ(RunCheck({"--json", "--config", folder + "/warning.ini"}, json, err), 1);
  EXPECT_NE(json.find("\"candidate\":true"), std::string::npos);
}

}  // namespace
}  // namespace e2e
