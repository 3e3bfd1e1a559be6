// VessikAgent.exe run as the console user, started as the launches are
// (the user's token, CreateProcessAsUser, suspended), in a job of its own
// that ends it when the job's last handle closes and that no entry ever
// counts. Its process and first thread grant the user only waiting and
// limited queries (agent_security.h). Ended with the object.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/base/handles.h"

namespace platform::win32 {

class AgentProcess {
 public:
  // The agent `agentPath` started with the pipe's name as its one argument
  // on `desktop` as the token's user; nullptr, and `error` set, when it
  // could not be.
  static std::unique_ptr<AgentProcess> Start(HANDLE token, const std::string& agentPath, const std::string& pipeName,
                                             const std::string& desktop, DWORD& error);
  ~AgentProcess();
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  // Never waits.
  bool Running() const;
  std::uint32_t Pid() const { return pid_; }
  // The session the agent runs in, as the system says it.
  std::uint32_t Session() const { return session_; }

 private:
  AgentProcess(KernelHandle job, KernelHandle process, std::uint32_t pid, std::uint32_t session);

  KernelHandle job_;
  KernelHandle process_;
  std::uint32_t pid_;
  std::uint32_t session_;
};

}  // namespace platform::win32
