/*
 * Calls libsystemd through function pointers looked up at run time, to have systemd put a process
 * into a new scope and to open a journal stream. The constructor fills the pointer table.
 * StartScope connects to the system bus on first use, keeps that connection for later calls, and
 * makes one method call each time; OpenJournalStream needs no bus connection. The pointers and the
 * connection are usable only while library_ keeps the library loaded.
 */
#include "platform/posix/cgroups/sd_bus.h"

#include <syslog.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-journal.h>

#include "texts/service_texts.h"

namespace platform::posix {
namespace {

constexpr std::uint64_t kCallTimeoutUsec = 5'000'000;

}  // namespace

// The functions, bound by name; any missing one leaves `complete` false.
struct SdBus::Api {
  // decltype takes each signature from the header without creating a link dependency on the
  // library.
  decltype(&::sd_bus_open_system) openSystem = nullptr;
  decltype(&::sd_bus_flush_close_unref) close = nullptr;
  decltype(&::sd_bus_message_new_method_call) newMethodCall = nullptr;
  decltype(&::sd_bus_message_append) append = nullptr;
  decltype(&::sd_bus_message_unref) unrefMessage = nullptr;
  decltype(&::sd_bus_call) call = nullptr;
  decltype(&::sd_bus_error_free) freeError = nullptr;
  decltype(&::sd_journal_stream_fd) journalStream = nullptr;
  bool complete = false;
};

// The system bus connection, closed with libsystemd's own closer.
struct SdBus::Connection {
  Connection(sd_bus* opened, decltype(&::sd_bus_flush_close_unref) closer)
      : bus(opened), close(closer) {}
  ~Connection() { close(bus); }
  sd_bus* bus;
  decltype(&::sd_bus_flush_close_unref) close;
};

SdBus::SdBus() : api_(std::make_unique<Api>()) {
  Api& a = *api_;
  // The chain stops at the first missing function. Those after it stay null and are not called,
  // since ConnectSystemBus refuses while `complete` is false.
  a.complete = library_.Bind(a.openSystem, "sd_bus_open_system") &&
               library_.Bind(a.close, "sd_bus_flush_close_unref") &&
               library_.Bind(a.newMethodCall, "sd_bus_message_new_method_call") &&
               library_.Bind(a.append, "sd_bus_message_append") &&
               library_.Bind(a.unrefMessage, "sd_bus_message_unref") &&
               library_.Bind(a.call, "sd_bus_call") &&
               library_.Bind(a.freeError, "sd_bus_error_free");
  // Bound outside the chain: scopes work without it, and OpenJournalStream tests the pointer
  // itself.
  library_.Bind(a.journalStream, "sd_journal_stream_fd");
}

// The connection goes before the library that holds its code.
SdBus::~SdBus() { bus_.reset(); }

std::string SdBus::ConnectSystemBus() {
  if (bus_) return std::string();
  if (!api_->complete) return texts::LibsystemdMissing();
  sd_bus* bus = nullptr;
  const int result = api_->openSystem(&bus);
  if (result < 0) return texts::NoSystemBus(-result);
  bus_ = std::make_unique<Connection>(bus, api_->close);
  return std::string();
}

std::string SdBus::StartScope(const std::string& unit, const std::string& slice,
                              const std::string& description, pid_t pid) {
  if (std::string problem = ConnectSystemBus(); !problem.empty()) return problem;
  const Api& a = *api_;
  sd_bus_message* message = nullptr;
  int result = a.newMethodCall(bus_->bus, &message, "org.freedesktop.systemd1",
                               "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager",
                               "StartTransientUnit");
  std::unique_ptr<sd_bus_message, decltype(a.unrefMessage)> owned(message, a.unrefMessage);
  // An emptied scope is collected even when it failed, so names never pile up.
  if (result >= 0) {
    // The arguments are variadic and must follow the signature exactly: unit and mode, 4
    // properties as name and typed value, then 0 auxiliary units. "au" takes a count before its
    // elements, here 1 for the single pid. Adding a property means raising the 4.
    result = a.append(message, "ssa(sv)a(sa(sv))", unit.c_str(), "fail", 4, "PIDs", "au", 1,
                      static_cast<std::uint32_t>(pid), "Slice", "s", slice.c_str(),
                      "Description", "s", description.c_str(), "CollectMode", "s",
                      "inactive-or-failed", 0);
  }
  if (result < 0) return texts::BusRequestNotMade(-result);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // Success means systemd accepted the request, not that the process has already moved.
  result = a.call(bus_->bus, message, kCallTimeoutUsec, &error, &reply);
  std::unique_ptr<sd_bus_message, decltype(a.unrefMessage)> ownedReply(reply, a.unrefMessage);
  std::string problem;
  if (result < 0) {
    // The text is copied because freeError below releases it.
    problem = error.message != nullptr ? std::string(error.message) : texts::BusCallFailed(-result);
  }
  a.freeError(&error);
  return problem;
}

int SdBus::OpenJournalStream(const std::string& identifier) {
  if (api_->journalStream == nullptr) return -1;
  // The 0 turns off level prefixes, so every line is logged at LOG_INFO. The caller owns the
  // descriptor.
  const int fd = api_->journalStream(identifier.c_str(), LOG_INFO, 0);
  return fd < 0 ? -1 : fd;
}

}  // namespace platform::posix
