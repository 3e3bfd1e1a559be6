/*
 * Gives each end-to-end test a machine of its own and drives the real service in it from outside.
 * SetUp enters a private mount namespace, mounts the test's folders and writes a logind session;
 * StartService then forks the service into it. What happens comes back through record files in
 * app/out, the notify socket and, after CaptureSyslog, a socket at /dev/log. The scratch path ties
 * these together: it holds the files, names the cgroup and lets TearDown recognise processes left
 * behind. HideCgroups belongs before the first StartService, which settles the cgroup for the
 * whole test.
 */
#include "e2e_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {
namespace {

// Reads errno at the moment of throwing, so the call being checked must be the last one that set
// it.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void Mount(const char* source, const std::string& target, const char* type,
           const std::string& options) {
  Check(::mount(source, target.c_str(), type, 0, options.c_str()) == 0, "mount " + target);
}

// Readers see the old file or the whole new one, because a rename within one folder replaces the
// name in a single step. The mode is set before the rename, so the file never appears under its
// real name with other permissions.
void WriteAtomically(const std::string& path, const std::string& text, mode_t mode) {
  std::string temporary = path + ".tmp";
  // The unnamed stream closes at the end of this statement, so the text is written out before the
  // rename.
  std::ofstream(temporary, std::ios::binary) << text;
  Check(::chmod(temporary.c_str(), mode) == 0, "chmod " + temporary);
  Check(::rename(temporary.c_str(), path.c_str()) == 0, "rename " + path);
}

// Binding creates the socket's file, so the path must not exist yet. The caller owns the
// descriptor; closing it leaves the file in place.
int BoundDatagramSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  Check(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind " + path);
  return fd;
}

// Takes one datagram. A timeout, an error and an empty message all come back as "", and a zero
// timeout only looks at what is already waiting.
std::string Receive(int fd, Span timeout) {
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return {};
  char buffer[4096];
  ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

Record ParseRecord(const std::string& text) {
  Record record;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string::size_type equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    // Only the first '=' splits a line: "env=HOME=/root" adds "HOME=/root" to env. Other keys keep
    // their last value if repeated.
    if (key == "env") record.env.push_back(line.substr(equals + 1));
    else record.values[key] = line.substr(equals + 1);
  }
  return record;
}

// The result lies in getpwnam's static storage, which a later lookup may overwrite, so callers
// copy what they need at once.
const passwd& Nobody() {
  const passwd* nobody = ::getpwnam("nobody");
  Check(nobody != nullptr, "no user nobody");
  return *nobody;
}

// /run/user/<uid>, the account's own, with a socket where its session bus
// would be.
void MakeRuntimeFolder(const Account& account) {
  // Needs the test's own tmpfs on /run/user. An existing folder fails the mkdir, so this works
  // once per uid.
  const std::string runtime = "/run/user/" + std::to_string(account.uid);
  Check(::mkdir(runtime.c_str(), 0700) == 0 && ::chown(runtime.c_str(), account.uid, account.gid) == 0,
        "runtime folder " + runtime);
  ::close(BoundDatagramSocket(runtime + "/bus"));
  Check(::chown((runtime + "/bus").c_str(), account.uid, account.gid) == 0, "bus socket");
}

// The highest id below the usual range's top that neither an account nor a
// group of this machine has.
uid_t FreeAccountId() {
  // Both databases are asked because AddAccount uses the number as uid and gid alike. If 59999 is
  // a group's id and 59998 is free in both, the result is 59998.
  for (uid_t id = 59999; id >= 2000; --id) {
    if (::getpwuid(id) == nullptr && ::getgrgid(id) == nullptr) return id;
  }
  throw std::runtime_error("no free account id");
}

void AppendLine(const std::string& path, const std::string& line) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(path, std::ios::binary | std::ios::app);
  // A last line without its newline is ended first; otherwise the new entry would run on into it.
  out << (text.empty() || text.back() == '\n' ? "" : "\n") << line << '\n';
  // Flushing here brings a write error to light, which the stream's destructor would swallow.
  Check(static_cast<bool>(out.flush()), "append to " + path);
}

}  // namespace

void LinuxServiceTest::SetUp() {
  // The skip returns with scratch_ still empty, which tells TearDown that there is nothing to
  // undo.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: mount namespaces and launching as another user";
  // Opened before unshare, since afterwards this path names the new namespace; TearDown needs the
  // old one to return to.
  originalNamespace_ = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
  Check(::unshare(CLONE_NEWNS) == 0, "unshare");
  // A new namespace keeps the propagation of the mounts it copies. Where / is shared, the test's
  // mounts would otherwise show up on the host.
  Check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "make / private");
  std::string pattern = "/tmp/vessik-e2e-XXXXXX";
  Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  scratch_ = pattern;
  MountFixtures();
  notify_ = BoundDatagramSocket(scratch_ + "/notify");
  WriteSession("user");
}

void LinuxServiceTest::MountFixtures() {
  // Covers the folder just made in /tmp, so the host's folder stays empty and TearDown can remove
  // it with a plain rmdir.
  Mount("vessik-e2e", scratch_, "tmpfs", "mode=0755");
  // Parents come before children. An overlay needs its upper and work folders on one file system,
  // here the scratch's tmpfs.
  for (const char* folder : {"/etc-upper", "/etc-work", "/app", "/app/bin", "/app/out"}) {
    Check(::mkdir((scratch_ + folder).c_str(), 0755) == 0, std::string("mkdir ") + folder);
  }
  ::chmod((scratch_ + "/app/out").c_str(), 0777);
  Mount("overlay", "/etc", "overlay",
        "lowerdir=/etc,upperdir=" + scratch_ + "/etc-upper,workdir=" + scratch_ + "/etc-work");
  Check(::mkdir("/etc/vessik", 0755) == 0, "mkdir /etc/vessik");
  Mount("vessik-units", "/etc/systemd/system", "tmpfs", "mode=0755");
  Mount("vessik-logind", "/run/systemd", "tmpfs", "mode=0755");
  ::mkdir("/run/systemd/seats", 0755);
  ::mkdir("/run/systemd/sessions", 0755);
  Mount("vessik-runtime", "/run/user", "tmpfs", "mode=0755");
  // The service's folder under /run: its status file, and in launches/ the
  // records of its entries' current launches. The host keeps at most an
  // empty folder of that name.
  ::mkdir("/run/vessik", 0755);
  Mount("vessik-run", "/run/vessik", "tmpfs", "mode=0755");
  // Comes after the /run/user mount, so that the folder is made in the test's tmpfs.
  MakeRuntimeFolder(NobodyAccount());
}

// The order matters: a cgroup can be removed only once its processes are gone, and the scratch
// folder only once the tmpfs over it is out of sight.
void LinuxServiceTest::TearDown() {
  if (scratch_.empty()) return;
  KillLeftovers();
  RemoveServiceCgroup();
  if (notify_ >= 0) ::close(notify_);
  if (syslog_ >= 0) ::close(syslog_);
  // Leaving the namespace drops every mount made in it.
  ::setns(originalNamespace_, CLONE_NEWNS);
  ::close(originalNamespace_);
  ::rmdir(scratch_.c_str());
}

// The service, and every program it started: they run from the scratch, or
// (scripts, the programs they start) in it.
void LinuxServiceTest::KillLeftovers() {
  // The guard matters because kill with -1 would signal every process it may reach.
  if (service_ > 0) {
    ::kill(service_, SIGKILL);
    ::waitpid(service_, nullptr, 0);
    service_ = -1;
  }
  // Entries without these links, or whose process has just ended, set the error code and are
  // passed over.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code error;
    std::string exe = std::filesystem::read_symlink(entry.path() / "exe", error).string();
    std::error_code cwdError;
    std::string cwd = std::filesystem::read_symlink(entry.path() / "cwd", cwdError).string();
    // Both are prefix tests. A script's exe is its shell, outside the scratch, so only its working
    // folder gives it away.
    if ((!error && exe.rfind(scratch_ + "/", 0) == 0) ||
        (!cwdError && cwd.rfind(scratch_ + "/", 0) == 0)) {
      ::kill(std::stoi(entry.path().filename().string()), SIGKILL);
    }
  }
}

void LinuxServiceTest::WriteConfig(const std::string& text, mode_t mode) const {
  WriteAtomically("/etc/vessik/Vessik.ini", text, mode);
}

void LinuxServiceTest::WriteSession(const std::string& sessionClass, const std::string& display) const {
  WriteSeat({{"c1", NobodyAccount(), sessionClass, display}}, "c1");
}

// The sessions' files first, then the seat's, which names them: the service
// never reads a seat whose active session has no file yet.
void LinuxServiceTest::WriteSeat(const std::vector<SeatSession>& sessions, const std::string& active) const {
  std::string ids;
  std::string uids;
  std::string activeUid;
  // Terminals are numbered by place in the list: the first session gets VTNR=1, the second 2.
  int vt = 0;
  for (const SeatSession& session : sessions) {
    const bool isActive = session.id == active;
    const std::string uid = std::to_string(session.account.uid);
    WriteAtomically("/run/systemd/sessions/" + session.id,
                    "UID=" + uid + "\nUSER=" + session.account.name + "\nACTIVE=" + (isActive ? "1" : "0") +
                        "\nIS_DISPLAY=1\nSTATE=" + (isActive ? "active" : "online") +
                        "\nREMOTE=0\nTYPE=x11\nCLASS=" + session.sessionClass + "\nSEAT=seat0\nVTNR=" +
                        std::to_string(++vt) + "\nDISPLAY=" + session.display + "\n",
                    0644);
    ids += (ids.empty() ? "" : " ") + session.id;
    // The spaces make whole numbers match: with uids "1000", uid 100 is still added, while a
    // second session of 1000 is not.
    if ((" " + uids + " ").find(" " + uid + " ") == std::string::npos) uids += (uids.empty() ? "" : " ") + uid;
    if (isActive) activeUid = uid;
  }
  WriteAtomically("/run/systemd/seats/seat0",
                  "IS_SEAT0=1\nCAN_MULTI_SESSION=1\nCAN_TTY=1\nCAN_GRAPHICAL=1\nACTIVE=" + active +
                      "\nACTIVE_UID=" + activeUid + "\nSESSIONS=" + ids + "\nUIDS=" + uids + "\n",
                  0644);
}

Account LinuxServiceTest::NobodyAccount() const {
  const passwd& nobody = Nobody();
  return {nobody.pw_name, nobody.pw_uid, nobody.pw_gid};
}

Account LinuxServiceTest::AddAccount(const std::string& name) const {
  const uid_t id = FreeAccountId();
  // The group takes the same number as the user, which FreeAccountId found unused in both
  // databases.
  const Account account{name, id, static_cast<gid_t>(id)};
  const std::string number = std::to_string(id);
  AppendLine("/etc/group", name + ":x:" + number + ":");
  AppendLine("/etc/passwd", name + ":x:" + number + ":" + number + "::/nonexistent:/usr/sbin/nologin");
  MakeRuntimeFolder(account);
  return account;
}

std::string LinuxServiceTest::InstallRecorder(const std::string& name, mode_t mode) const {
  std::string path = ProgramFolder() + "/" + name;
  // copy_file throws if the target exists, so each name can be installed once in a test.
  std::filesystem::copy_file(VESSIK_RECORDER, path);
  Check(::chmod(path.c_str(), mode) == 0, "chmod " + path);
  return path;
}

// The empty tmpfs has no cgroup.controllers, so MakeServiceCgroup finds no hierarchy and leaves
// cgroup_ empty.
void LinuxServiceTest::HideCgroups() { Mount("vessik-no-cgroups", "/sys/fs/cgroup", "tmpfs", "mode=0755"); }

// The service's cgroup is made when it first starts, after the test has
// chosen whether cgroups are there, and kept for a restarted service.
void LinuxServiceTest::MakeServiceCgroup() {
  if (!cgroup_.empty()) return;
  std::string unified;
  for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
    // The file marks a unified hierarchy: at the root itself, or under unified/ where the older
    // hierarchies are mounted beside it. The first match wins.
    if (unified.empty() && std::filesystem::exists(std::string(root) + "/cgroup.controllers")) unified = root;
  }
  if (unified.empty()) return;
  // For scratch /tmp/vessik-e2e-Ab12Cd the folder is named vessik-e2e-Ab12Cd, which keeps tests
  // apart. It lies in the machine's real hierarchy, so leaving the namespace does not remove it.
  const std::string folder = unified + "/" + scratch_.substr(scratch_.rfind('/') + 1);
  if (::mkdir(folder.c_str(), 0755) == 0) cgroup_ = folder;
}

// Kills whatever is left in the service's cgroup and beneath it, then removes
// the folders, deepest first.
void LinuxServiceTest::RemoveServiceCgroup() {
  if (cgroup_.empty()) return;
  // Writing 1 kills every process in this cgroup and those beneath it.
  std::ofstream(cgroup_ + "/cgroup.kill") << "1";
  std::vector<std::string> folders{cgroup_};
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(cgroup_, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error)) folders.push_back(it->path().string());
  }
  // A child's path contains its parent's and is therefore longer, so sorting by length puts
  // children first.
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& folder : folders) {
    // Killed processes take a moment to leave, and until then rmdir says EBUSY. Each folder gets
    // up to 100 tries 50 ms apart, about five seconds; any other error ends the tries.
    for (int i = 0; i < 100 && ::rmdir(folder.c_str()) != 0 && errno == EBUSY; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  cgroup_.clear();
}

void LinuxServiceTest::CaptureSyslog() {
  for (const char* folder : {"/dev-upper", "/dev-work"}) {
    Check(::mkdir((scratch_ + folder).c_str(), 0755) == 0, std::string("mkdir ") + folder);
  }
  // Removing /dev/log, which bind needs out of the way, then touches only the upper layer; the
  // host's stays.
  Mount("overlay", "/dev", "overlay",
        "lowerdir=/dev,upperdir=" + scratch_ + "/dev-upper,workdir=" + scratch_ + "/dev-work");
  ::unlink("/dev/log");
  syslog_ = BoundDatagramSocket("/dev/log");
}

void LinuxServiceTest::StartService(const char* binary) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
  env.push_back("NOTIFY_SOCKET=" + scratch_ + "/notify");
  env.push_back("INVOCATION_ID=e2e0123456789");
  env.push_back("JOURNAL_STREAM=8:1234");
  std::vector<char*> envp;
  // These pointers lead into env's strings, so env must be complete by now: a later push_back
  // could move them.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string log = scratch_ + "/vessik.log";
  MakeServiceCgroup();
  const std::string procs = cgroup_.empty() ? std::string() : cgroup_ + "/cgroup.procs";
  service_ = ::fork();
  if (service_ == 0) {
    // Writing 0 moves the writing process itself. Done before execve, it puts everything the
    // service starts in this cgroup from birth. Exit code 126 means this step failed, 127 that the
    // program could not be run.
    if (!procs.empty()) {
      const int fd = ::open(procs.c_str(), O_WRONLY);
      if (fd < 0 || ::write(fd, "0", 1) != 1) ::_exit(126);
      ::close(fd);
    }
    // Appending keeps the earlier output when a test starts the service again.
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    char* argv[] = {const_cast<char*>("vessik"), nullptr};
    ::execve(binary, argv, envp.data());
    ::_exit(127);
  }
}

// Call only while service_ holds a process: after WaitForExit has collected the service it is -1,
// which kill takes as every process.
void LinuxServiceTest::Signal(int signal) const { ::kill(service_, signal); }

int LinuxServiceTest::WaitForExit(Span timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(service_, &status, WNOHANG) == service_) {
      service_ = -1;
      // A death by signal gives -1, as a timeout does. ServicePid tells them apart: it is -1 only
      // after the process was collected.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

std::string LinuxServiceTest::NextNotify(Span timeout) { return Receive(notify_, timeout); }

// Without CaptureSyslog the descriptor is -1, which poll ignores, so this waits out the timeout
// and returns "".
std::string LinuxServiceTest::NextSyslog(Span timeout) { return Receive(syslog_, timeout); }

int LinuxServiceTest::RunVessik(const std::vector<std::string>& args, std::string& out,
                                std::string& err) const {
  return RunToEnd(VESSIK_BINARY, args, out, err);
}

int LinuxServiceTest::RunCheck(const std::vector<std::string>& args, std::string& out,
                               std::string& err) const {
  return RunToEnd(VESSIK_CHECK_BINARY, args, out, err);
}

int LinuxServiceTest::RunToEnd(const char* binary, const std::vector<std::string>& args,
                               std::string& out, std::string& err) const {
  // Files rather than pipes, so a program with much output cannot block on a full pipe while the
  // parent waits for its end. Each run truncates them.
  std::string outPath = scratch_ + "/run.out";
  std::string errPath = scratch_ + "/run.err";
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::vector<char*> argv{const_cast<char*>(binary)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(binary, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::ifstream outFile(outPath), errFile(errPath);
  out.assign(std::istreambuf_iterator<char>(outFile), {});
  err.assign(std::istreambuf_iterator<char>(errFile), {});
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<Record> LinuxServiceTest::Records() const {
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_ + "/app/out")) {
    std::string name = entry.path().filename().string();
    // Names with .tmp are passed over as records still being written.
    if (name.rfind("record-", 0) == 0 && name.find(".tmp") == std::string::npos) {
      files.emplace_back(entry.last_write_time(), entry.path().string());
    }
  }
  // Sorts by write time, then by path where times are equal.
  std::sort(files.begin(), files.end());
  std::vector<Record> records;
  for (const auto& file : files) {
    std::ifstream in(file.second);
    records.push_back(ParseRecord(std::string(std::istreambuf_iterator<char>(in), {})));
  }
  return records;
}

bool LinuxServiceTest::WaitForRecords(std::size_t count, Span timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Looks before checking the time, so even a zero timeout looks once; each look reads every
  // record again.
  while (Records().size() < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return true;
}

// Calls `done` at least once and then after each pause, so it may also do work such as collecting
// log entries. The answer can come later than `bound` by a pause and the time `done` takes.
bool WaitUntil(const std::function<bool()>& done, Span bound) {
  const auto deadline = Clock::now() + bound;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return true;
}

void WriteScript(const std::string& path, const std::string& body) {
  // The script finds the folder from its own path: run as /x/bin/job, it sets out to
  // /x/bin/../out. The stream closes with this statement; a file still open for writing could not
  // be executed.
  std::ofstream(path) << "#!/bin/sh\nout=\"$(dirname \"$0\")/../out\"\n" << body;
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

}  // namespace e2e
