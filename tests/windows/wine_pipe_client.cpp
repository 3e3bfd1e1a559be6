/*
 * Finds this process's running agent children in a process snapshot, and uses a sole match to fill
 * in a pipe client whose pid was read as 0.
 */
#include "wine_pipe_client.h"

#include <tlhelp32.h>

#include <cstring>
#include <vector>

#include "platform/win32/base/handles.h"
#include "platform/win32/console/agent_pipe.h"
#include "platform/win32/console/hung_app_window_probe.h"

namespace wine_pipe_client {

std::vector<DWORD> RunningAgents() {
  std::vector<DWORD> agents;
  const platform::win32::KernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return agents;
  PROCESSENTRY32 entry{};
  // Process32First fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot.Get(), &entry); more; more = ::Process32Next(snapshot.Get(), &entry)) {
    if (entry.th32ParentProcessID == ::GetCurrentProcessId() &&
        _stricmp(entry.szExeFile, platform::win32::kAgentFileName) == 0) {
      agents.push_back(entry.th32ProcessID);
    }
  }
  return agents;
}

platform::win32::PipeClient ReadAsOwnAgent(HANDLE pipe) {
  platform::win32::PipeClient client = platform::win32::ReadPipeClient(pipe);
  if (client.pid != 0) return client;
  const std::vector<DWORD> agents = RunningAgents();
  // With no agent, or with two, nothing tells which one holds the pipe, so the client goes back
  // with pid 0.
  if (agents.size() != 1) return client;
  DWORD session = 0;
  // The session is fetched before either field is set, so a failure never leaves a pid without its
  // session.
  if (::ProcessIdToSessionId(agents.front(), &session) == FALSE) return client;
  client.pid = agents.front();
  client.session = session;
  return client;
}

}  // namespace wine_pipe_client
