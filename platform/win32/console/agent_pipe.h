// The service's end of the pipe to its agent, made before the agent starts:
// a name nobody can guess, FILE_FLAG_FIRST_PIPE_INSTANCE (a name someone
// else made first is never used), PIPE_REJECT_REMOTE_CLIENTS, one
// instance, and an access list that gives SYSTEM full control and the
// console user's logon SID reading and writing data only (not
// FILE_GENERIC_WRITE, whose FILE_APPEND_DATA would let it make another
// instance). All I/O is overlapped: nothing here waits.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/win32/base/handles.h"
#include "platform/win32/console/pipe_client_check.h"

namespace platform::win32 {

// Who the pipe's connected client is.
using PipeClientReader = PipeClient (*)(HANDLE pipe);

// GetNamedPipeClientProcessId and GetNamedPipeClientSessionId (Vista and
// later, bound by name): what the system says; nothing where it says
// nothing.
PipeClient ReadPipeClient(HANDLE pipe);

// The access list: SYSTEM full control, `clientSid` (a SID string) read
// data, write data and SYNCHRONIZE.
std::string AgentPipeSddl(const std::string& clientSid);

class AgentPipe {
 public:
  // The pipe, waiting for its client; nullptr, and `error` set, when it
  // could not be made.
  static std::unique_ptr<AgentPipe> Create(const std::string& clientSid, DWORD& error);
  ~AgentPipe();
  AgentPipe(const AgentPipe&) = delete;
  AgentPipe& operator=(const AgentPipe&) = delete;

  const std::string& Name() const { return name_; }
  HANDLE Handle() const { return pipe_.Get(); }

  enum class State { Waiting, Connected, Broken };
  // Where the wait for a client stands: Connected once one has opened the
  // pipe (the caller judges it). A client that came and went is waited
  // past.
  State PollConnect();
  // Sends the connected client away and waits for the next.
  State Refuse();
  // Appends to `into` what the client has sent, reading on while more is
  // there, up to about `most` bytes. False once the pipe is broken.
  bool Drain(std::string& into, std::size_t most);
  // True when no write is under way (the last one has finished).
  bool Writable();
  // Starts writing `bytes`; call only when Writable. False once the pipe is
  // broken.
  bool Send(std::string bytes);

 private:
  struct Io;
  AgentPipe(KernelHandle pipe, std::string name);
  State BeginConnect();

  KernelHandle pipe_;
  std::string name_;
  std::unique_ptr<Io> io_;
  bool connected_ = false;
  bool broken_ = false;
};

}  // namespace platform::win32
