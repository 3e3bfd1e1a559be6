#include "platform/posix/service_host/systemd_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <thread>

#include "platform/posix/service_host/control_signals.h"
#include "platform/posix/service_host/notify_message.h"
#include "platform/posix/service_host/notify_socket.h"
#include "platform/posix/service_host/run_command.h"
#include "platform/posix/service_host/unit_file.h"

namespace platform::posix {
namespace {

// Reads every signal that is waiting and queues its control code.
void DrainSignals(int signalFd, std::deque<std::uint32_t>& pending) {
  signalfd_siginfo info{};
  while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (auto code = ControlCodeFor(static_cast<int>(info.ssi_signo))) pending.push_back(*code);
  }
}

// The registration carries the path in the double quotes the other platform
// stores. systemd runs only an absolute path; an empty one means the program
// could not find itself.
bool NamesAbsolutePath(const std::string& binaryPath) {
  std::string_view path(binaryPath);
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
    path = path.substr(1, path.size() - 2);
  }
  return path.starts_with('/');
}

void DrainCounter(int fd) {
  std::uint64_t count = 0;
  ssize_t got = ::read(fd, &count, sizeof count);
  static_cast<void>(got);
}

}  // namespace

SystemdHost::SystemdHost(SystemdPaths paths)
    : paths_(std::move(paths)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  BlockControlSignals();
}

std::uint32_t SystemdHost::RunDispatcher(const std::string&, std::function<void()> serviceMain) {
  sigset_t controls = ControlSignalSet();
  ScopedFd signalFd(::signalfd(-1, &controls, SFD_CLOEXEC | SFD_NONBLOCK));
  if (!signalFd || !wake_) return static_cast<std::uint32_t>(errno ? errno : EBADF);
  std::atomic<bool> mainEnded{false};
  std::thread serviceMainThread([&] {
    serviceMain();
    mainEnded.store(true);
    Wake();
  });
  PumpSignals(signalFd.Get(), mainEnded);
  serviceMainThread.join();
  return 0;
}

// Codes that come before the callback is registered wait for it, so a stop
// sent during start-up is not lost.
void SystemdHost::PumpSignals(int signalFd, const std::atomic<bool>& mainEnded) {
  std::deque<std::uint32_t> pending;
  pollfd fds[2] = {{signalFd, POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
  while (!mainEnded.load()) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) DrainSignals(signalFd, pending);
    if (fds[1].revents & POLLIN) DrainCounter(wake_.Get());
    ControlCallback callback = callback_.load();
    while (callback && !pending.empty() && !mainEnded.load()) {
      callback(pending.front());
      pending.pop_front();
    }
  }
}

void SystemdHost::Wake() {
  std::uint64_t one = 1;
  ssize_t written = ::write(wake_.Get(), &one, sizeof one);
  static_cast<void>(written);
}

std::uint32_t SystemdHost::RegisterControlCallback(const std::string&, ControlCallback callback) {
  callback_.store(callback);
  Wake();
  return 0;
}

std::uint32_t SystemdHost::ReportStatus(const ServiceStatusReport& report) {
  std::lock_guard<std::mutex> lock(notifyMutex_);
  bool readySent = readySent_;
  std::string message = NotifyMessage(report.state, readySent);
  int error = SendNotify(message);
  if (error != 0) return static_cast<std::uint32_t>(error);
  readySent_ = readySent;
  return 0;
}

void SystemdHost::ReportAlive() {
  if (!KeepAliveWanted(std::getenv("WATCHDOG_USEC"), std::getenv("WATCHDOG_PID"), ::getpid())) return;
  SendNotify(kKeepAliveMessage, NotifyWait::Never);
}

std::string SystemdHost::UnitPath(const std::string& name) const {
  return paths_.unitDirectory + "/" + name + ".service";
}

// A failing systemctl has said why on standard error; there is no OS code.
HostResult SystemdHost::Systemctl(const char* verb, const std::string& name) const {
  CommandOutcome outcome = RunCommand({paths_.systemctl, verb, name});
  if (outcome.Succeeded()) return {};
  return {HostResult::Kind::Failed, static_cast<std::uint32_t>(outcome.spawnError)};
}

HostResult SystemdHost::Install(const ServiceRegistration& registration,
                                const InstallStep& beforeRegistering) {
  if (::access(paths_.unitDirectory.c_str(), W_OK) != 0) {
    return {HostResult::Kind::ManagerUnavailable, static_cast<std::uint32_t>(errno)};
  }
  if (beforeRegistering && !beforeRegistering()) return {HostResult::Kind::Failed, 0};
  if (!NamesAbsolutePath(registration.binaryPath)) {
    return {HostResult::Kind::Failed, static_cast<std::uint32_t>(ENOENT)};
  }
  std::string unit = UnitPath(registration.name);
  ScopedFd fd(::open(unit.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return {HostResult::Kind::Failed, static_cast<std::uint32_t>(errno)};
  std::string text = UnitFileText(registration);
  bool written = ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                 ::fchmod(fd.Get(), 0644) == 0;
  int error = errno;
  if (::close(fd.Release()) != 0 && written) {
    written = false;
    error = errno;
  }
  HostResult result = written ? Systemctl("enable", registration.name)
                              : HostResult{HostResult::Kind::Failed, static_cast<std::uint32_t>(error)};
  if (result.kind != HostResult::Kind::Ok) ::unlink(unit.c_str());
  return result;
}

HostResult SystemdHost::Uninstall(const ServiceRegistration& registration) {
  const std::string& name = registration.name;
  if (::access(paths_.unitDirectory.c_str(), W_OK) != 0) {
    return {HostResult::Kind::ManagerUnavailable, static_cast<std::uint32_t>(errno)};
  }
  std::string unit = UnitPath(name);
  if (::access(unit.c_str(), F_OK) != 0) {
    return {HostResult::Kind::Failed, static_cast<std::uint32_t>(errno)};
  }
  HostResult result = Systemctl("disable", name);
  if (result.kind != HostResult::Kind::Ok) return result;
  if (::unlink(unit.c_str()) != 0) return {HostResult::Kind::Failed, static_cast<std::uint32_t>(errno)};
  ReloadRunningSystemd();
  return {};
}

// Without a reload a running systemd still knows the deleted unit and
// systemctl warns that it changed on disk. Where systemd does not run (a
// chroot, a machine without it) there is nothing to reload; a reload that
// fails has said why on standard error and does not undo the removal.
void SystemdHost::ReloadRunningSystemd() const {
  struct stat marker {};
  if (::stat(paths_.runningMarker.c_str(), &marker) != 0 || !S_ISDIR(marker.st_mode)) return;
  RunCommand({paths_.systemctl, "daemon-reload"});
}

std::string SystemdHost::SystemErrorText(std::uint32_t code) {
  if (code == 0) return {};
  char buffer[256];
  return ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
}

std::string SystemdHost::ExecutablePath() { return OwnExecutablePath(); }

std::string OwnExecutablePath() {
  char path[4096];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  // A link that fills the buffer may have been cut: no path rather than a wrong one.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return std::string();
  return std::string(path, static_cast<std::size_t>(length));
}

void SystemdHost::ShowMessage(const std::string&, const std::string& text, bool isError) {
  std::FILE* stream = isError ? stderr : stdout;
  std::fprintf(stream, "%s\n", text.c_str());
  std::fflush(stream);
}

void SystemdHost::ReportUnhandledError(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace platform::posix
