#include "platform/win32/console/agent_pipe.h"

#include <sddl.h>

#include "platform/win32/base/proc_address.h"
#include "platform/win32/base/random_hex.h"
#include "platform/win32/console/agent_protocol.h"

namespace platform::win32 {
namespace {

// PIPE_REJECT_REMOTE_CLIENTS, which the XP headers in use lack.
constexpr DWORD kRejectRemoteClients = 0x8;
// What the system buffers each way; a question or answer longer than this
// simply takes more than one read.
constexpr DWORD kPipeBuffer = 64 * 1024;
// A session id no session has: the system's "none".
constexpr ULONG kNoSession = 0xFFFFFFFF;
// How long the end waits for cancelled I/O to settle before it lets the
// buffers go without freeing them.
constexpr DWORD kSettleMs = 2000;

using PipeClientFn = BOOL(WINAPI*)(HANDLE pipe, PULONG value);
using CancelIoExFn = BOOL(WINAPI*)(HANDLE file, LPOVERLAPPED overlapped);

HMODULE Kernel32() { return ::GetModuleHandleA("kernel32.dll"); }

// 128 bits from the system's random source.
std::optional<std::string> LongRandomHex() {
  std::string hex;
  for (int i = 0; i < 4; ++i) {
    const std::optional<std::string> part = RandomHex();
    if (!part) return std::nullopt;
    hex += *part;
  }
  return hex;
}

// One overlapped operation: its OVERLAPPED, its event and its buffer, which
// must outlive it.
struct Operation {
  OVERLAPPED overlapped{};
  KernelHandle event{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  bool pending = false;
  std::string buffer;

  OVERLAPPED* Fresh() {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.Get();
    ::ResetEvent(event.Get());
    return &overlapped;
  }
};

}  // namespace

struct AgentPipe::Io {
  Operation connect;
  Operation read;
  Operation write;
  bool Ready() const { return connect.event && read.event && write.event; }
};

PipeClient ReadPipeClient(HANDLE pipe) {
  PipeClient client;
  const auto pidOf = BindProc<PipeClientFn>(Kernel32(), "GetNamedPipeClientProcessId");
  const auto sessionOf = BindProc<PipeClientFn>(Kernel32(), "GetNamedPipeClientSessionId");
  ULONG value = 0;
  if (pidOf != nullptr && pidOf(pipe, &value) != FALSE) client.pid = value;
  // Preset to "none", so that a call that succeeds without saying leaves no
  // session behind.
  value = kNoSession;
  if (sessionOf != nullptr && sessionOf(pipe, &value) != FALSE && value != kNoSession) client.session = value;
  return client;
}

std::string AgentPipeSddl(const std::string& clientSid) {
  // 0x00100003: SYNCHRONIZE | FILE_WRITE_DATA | FILE_READ_DATA.
  return "D:P(A;;GA;;;SY)(A;;0x00100003;;;" + clientSid + ")";
}

std::unique_ptr<AgentPipe> AgentPipe::Create(const std::string& clientSid, DWORD& error) {
  const std::optional<std::string> hex = LongRandomHex();
  if (!hex || clientSid.empty()) {
    error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  PSECURITY_DESCRIPTOR made = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(AgentPipeSddl(clientSid).c_str(), SDDL_REVISION_1,
                                                             &made, nullptr) == FALSE) {
    error = ::GetLastError();
    return nullptr;
  }
  const LocalMemory descriptor(made);
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor.Get(), FALSE};
  std::string name = AgentPipeName(*hex);
  KernelHandle pipe(::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | kRejectRemoteClients, 1,
                                       kPipeBuffer, kPipeBuffer, 0, &attributes));
  if (!pipe) {
    error = ::GetLastError();
    return nullptr;
  }
  std::unique_ptr<AgentPipe> made_pipe(new AgentPipe(std::move(pipe), std::move(name)));
  if (!made_pipe->io_->Ready() || made_pipe->BeginConnect() == State::Broken) {
    error = ::GetLastError();
    return nullptr;
  }
  return made_pipe;
}

AgentPipe::AgentPipe(KernelHandle pipe, std::string name)
    : pipe_(std::move(pipe)), name_(std::move(name)), io_(std::make_unique<Io>()) {
  io_->read.buffer.resize(4096);
}

AgentPipe::~AgentPipe() {
  Operation* operations[] = {&io_->connect, &io_->read, &io_->write};
  bool anyPending = false;
  for (const Operation* operation : operations) anyPending = anyPending || operation->pending;
  if (!anyPending) return;
  // CancelIoEx ends the I/O whichever thread started it; CancelIo (where
  // there is no CancelIoEx) only this thread's.
  const auto cancelEx = BindProc<CancelIoExFn>(Kernel32(), "CancelIoEx");
  if (cancelEx != nullptr) {
    cancelEx(pipe_.Get(), nullptr);
  } else {
    ::CancelIo(pipe_.Get());
  }
  bool settled = true;
  for (Operation* operation : operations) {
    if (!operation->pending) continue;
    DWORD moved = 0;
    if (::WaitForSingleObject(operation->event.Get(), kSettleMs) == WAIT_OBJECT_0) {
      ::GetOverlappedResult(pipe_.Get(), &operation->overlapped, &moved, FALSE);
    } else {
      settled = false;
    }
  }
  // The system may still write into what it was given: better kept than
  // freed under it.
  if (!settled) static_cast<void>(io_.release());
}

AgentPipe::State AgentPipe::BeginConnect() {
  Operation& connect = io_->connect;
  if (::ConnectNamedPipe(pipe_.Get(), connect.Fresh()) != FALSE) {
    connected_ = true;
    return State::Connected;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_IO_PENDING) {
    connect.pending = true;
    return State::Waiting;
  }
  if (error == ERROR_PIPE_CONNECTED) {
    connected_ = true;
    return State::Connected;
  }
  broken_ = true;
  return State::Broken;
}

AgentPipe::State AgentPipe::PollConnect() {
  if (broken_) return State::Broken;
  if (connected_) return State::Connected;
  Operation& connect = io_->connect;
  if (!connect.pending) return BeginConnect();
  DWORD moved = 0;
  if (::GetOverlappedResult(pipe_.Get(), &connect.overlapped, &moved, FALSE) != FALSE) {
    connect.pending = false;
    connected_ = true;
    return State::Connected;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_IO_INCOMPLETE) return State::Waiting;
  connect.pending = false;
  // A client that opened and closed the pipe already: wait for the next.
  if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
    ::DisconnectNamedPipe(pipe_.Get());
    return BeginConnect();
  }
  broken_ = true;
  return State::Broken;
}

AgentPipe::State AgentPipe::Refuse() {
  if (broken_) return State::Broken;
  ::DisconnectNamedPipe(pipe_.Get());
  connected_ = false;
  return BeginConnect();
}

bool AgentPipe::Drain(std::string& into, std::size_t most) {
  if (broken_ || !connected_) return !broken_;
  Operation& read = io_->read;
  // Bounded, so that a client sending nothing but empty writes cannot keep
  // the caller here.
  for (int round = 0; round < 256 && into.size() < most; ++round) {
    if (read.pending) {
      DWORD moved = 0;
      if (::GetOverlappedResult(pipe_.Get(), &read.overlapped, &moved, FALSE) == FALSE) {
        if (::GetLastError() == ERROR_IO_INCOMPLETE) return true;
        read.pending = false;
        broken_ = true;
        return false;
      }
      read.pending = false;
      into.append(read.buffer.data(), moved);
      continue;
    }
    // A read that completes at once still reports through the OVERLAPPED,
    // which the next round collects.
    if (::ReadFile(pipe_.Get(), read.buffer.data(), static_cast<DWORD>(read.buffer.size()), nullptr, read.Fresh()) ==
            FALSE &&
        ::GetLastError() != ERROR_IO_PENDING) {
      broken_ = true;
      return false;
    }
    read.pending = true;
  }
  return true;
}

bool AgentPipe::Writable() {
  Operation& write = io_->write;
  if (broken_ || !connected_) return false;
  if (!write.pending) return true;
  DWORD moved = 0;
  if (::GetOverlappedResult(pipe_.Get(), &write.overlapped, &moved, FALSE) == FALSE) {
    if (::GetLastError() == ERROR_IO_INCOMPLETE) return false;
    write.pending = false;
    broken_ = true;
    return false;
  }
  write.pending = false;
  return true;
}

bool AgentPipe::Send(std::string bytes) {
  Operation& write = io_->write;
  if (broken_ || !connected_ || write.pending) return false;
  write.buffer = std::move(bytes);
  if (::WriteFile(pipe_.Get(), write.buffer.data(), static_cast<DWORD>(write.buffer.size()), nullptr, write.Fresh()) ==
          FALSE &&
      ::GetLastError() != ERROR_IO_PENDING) {
    broken_ = true;
    return false;
  }
  write.pending = true;
  return true;
}

}  // namespace platform::win32
