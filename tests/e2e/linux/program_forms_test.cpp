// One instance whatever form the watched program takes: a shell script (its
// running image is the shell), a program named through a symbolic link, a
// program whose path is longer than any name the other platform reads, and a
// launcher that starts the real program and exits are each started once, and
// again five to six ticks after the whole launch has ended. Another program
// mounted over a watched path does not count as that program.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// Generous: the first launch comes on the sixth tick, a relaunch five to six
// ticks after the program went away.
constexpr Span kLaunchWait = Ticks(18);
constexpr Span kSteady = Ticks(18);

void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ProgramForms : public LinuxServiceTest {
 protected:
  std::string Out() const { return ProgramFolder() + "/../out"; }

  // How often each form has started: scripts count their own starts, the
  // recorders leave one record per start.
  std::map<std::string, std::size_t> Starts() const {
    std::map<std::string, std::size_t> starts{{"script", Lines(Out() + "/script.starts").size()},
                                              {"launcher", Lines(Out() + "/launcher.starts").size()}};
    for (const Record& record : Records()) {
      const std::string exe = record.values.at("exe");
      ++starts[exe.substr(exe.rfind('/') + 1)];
    }
    return starts;
  }

  // A folder path past 259 bytes whose "out" leads to the records.
  std::string LongFolder() const {
    std::string folder = ProgramFolder();
    while (folder.size() < 300) {
      folder += "/" + std::string(60, 'd');
      EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    std::filesystem::create_directory_symlink(Out(), folder + "/../out");
    return folder;
  }
};

// Kills every process whose session is `session` (the launched program's
// first process leads its own).
void KillSession(pid_t session) { ::kill(-session, SIGKILL); }

TEST_F(ProgramForms, EachFormIsStartedOnceAndAgainAfterItsWholeLaunchEnds) {
  InstallRecorder("link-target");
  std::filesystem::create_symlink("link-target", ProgramFolder() + "/link-name");
  InstallRecorder("launched-recorder");
  const std::string longFolder = LongFolder();
  std::filesystem::copy_file(ProgramFolder() + "/link-target", longFolder + "/long-recorder");
  ::chmod((longFolder + "/long-recorder").c_str(), 0755);
  WriteScript(ProgramFolder() + "/loop.sh",
              "echo $$ >> \"$(dirname \"$0\")/../out/script.starts\"\nwhile :; do sleep 1; done\n");
  WriteScript(ProgramFolder() + "/launcher.sh",
              "echo $$ >> \"$(dirname \"$0\")/../out/launcher.starts\"\n"
              "\"$(dirname \"$0\")/launched-recorder\" &\nexit 0\n");
  WriteConfig("[OPTIONS]\nStartDelay=0\n[Script]\nexe=" + ProgramFolder() + "/loop.sh\n" +
              "[Link]\nexe=" + ProgramFolder() + "/link-name\n[Long]\nexe=" + longFolder +
              "/long-recorder\n[Launcher]\nexe=" + ProgramFolder() + "/launcher.sh\n");
  StartService();
  const std::map<std::string, std::size_t> once{
      {"script", 1}, {"launcher", 1}, {"link-target", 1}, {"launched-recorder", 1}, {"long-recorder", 1}};
  const auto started = Clock::now();
  while (Starts() != once && Clock::now() - started < kLaunchWait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_EQ(Starts(), once);
  std::this_thread::sleep_for(kSteady - (Clock::now() - started));
  ASSERT_EQ(Starts(), once) << "started again while running";

  KillSession(std::stoi(Lines(Out() + "/script.starts").front()));
  KillSession(std::stoi(Lines(Out() + "/launcher.starts").front()));
  for (const Record& record : Records()) ::kill(std::stoi(record.values.at("pid")), SIGKILL);
  const auto killed = Clock::now();
  std::map<std::string, Span> delays;
  while (delays.size() < once.size() && Clock::now() - killed < kLaunchWait) {
    for (const auto& [form, count] : Starts()) {
      if (count >= 2 && !delays.count(form)) {
        delays[form] = Since(killed);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(delays.size(), once.size());
  for (const auto& [form, delay] : delays) {
    std::printf("%s started again %lld ms after its launch ended\n", form.c_str(),
                static_cast<long long>(delay.count()));
    EXPECT_GE(delay, Ticks(4)) << form;
    EXPECT_LE(delay, Ticks(9)) << form;
  }
}

// A process whose exe reads as the watched path but is another file (mounted
// over the path in a namespace of its own) is not the watched program.
TEST_F(ProgramForms, AnotherProgramMountedOverTheWatchedPathDoesNotCount) {
  const std::string watched = InstallRecorder("watched");
  const pid_t impostor = ::fork();
  if (impostor == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("/bin/sleep", watched.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(126);
    }
    ::execl(watched.c_str(), "watched", "600", nullptr);
    ::_exit(127);
  }
  const std::string exe = "/proc/" + std::to_string(impostor) + "/exe";
  std::error_code error;
  for (int i = 0; i < 100 && std::filesystem::read_symlink(exe, error) != watched; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(std::filesystem::read_symlink(exe, error), watched);
  WriteConfig("[OPTIONS]\nStartDelay=0\n[Watched]\nexe=" + watched + "\n");
  StartService();
  EXPECT_TRUE(WaitForRecords(1, kLaunchWait));
  ::kill(impostor, SIGKILL);
  ::waitpid(impostor, nullptr, 0);
}

}  // namespace
}  // namespace e2e
