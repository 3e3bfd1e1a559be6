// Wine names no client of a named pipe: GetNamedPipeClientProcessId gives 0
// and GetNamedPipeClientSessionId is a stub that says nothing, so the real
// reader refuses every agent there. Test builds (the window probe's test,
// the hang scenario's service) read the client through this stand-in
// instead: the system's answer where it gives one, else the one process
// that this process started from VessikAgent.exe and that runs now (Wine's
// process list keeps each process's parent), in the session
// ProcessIdToSessionId gives it. The judgement of that client stays the
// service's own.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/win32/console/pipe_client_check.h"

namespace wine_pipe_client {

platform::win32::PipeClient ReadAsOwnAgent(HANDLE pipe);

// The processes this process started from VessikAgent.exe that run now.
std::vector<DWORD> RunningAgents();

}  // namespace wine_pipe_client
