// VessikAgent.exe: started by the service in the console session, as the
// console user, on that user's desktop, with the name of the service's
// pipe as its one argument. It opens the pipe with no more than the pipe's
// access list grants it, and answers each question (process ids) with the
// top-level windows of those processes and whether each answers. It ends
// when the pipe closes, or when the service says anything it cannot read.
// It never ends anything else, and makes no window of its own.
#include <windows.h>

#include <cstring>
#include <string>

#include "agent/windows/window_survey.h"
#include "platform/win32/base/handles.h"
#include "platform/win32/console/agent_protocol.h"

namespace {

using platform::win32::KernelHandle;

enum Exit : int {
  kPipeClosed = 0,
  kUsage = 2,
  kNoPipe = 3,
  kUnreadable = 4,
};

// Read data, write data and SYNCHRONIZE (for synchronous I/O): what the
// pipe's access list grants, and nothing more, so the open does not fail.
constexpr DWORD kPipeAccess = FILE_READ_DATA | FILE_WRITE_DATA | SYNCHRONIZE;

bool WriteAll(HANDLE pipe, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD wrote = 0;
    if (::WriteFile(pipe, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote, nullptr) == FALSE ||
        wrote == 0) {
      return false;
    }
    done += wrote;
  }
  return true;
}

// The pipe, opened; a pipe busy with another client (the service sends
// any client but its agent away) is waited for a few times.
KernelHandle OpenPipe(const char* name) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Anonymous: whoever holds the pipe's server end learns nothing of this
    // process's user by impersonating it.
    KernelHandle pipe(::CreateFileA(name, kPipeAccess, 0, nullptr, OPEN_EXISTING,
                                    SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr));
    if (pipe || ::GetLastError() != ERROR_PIPE_BUSY) return pipe;
    ::WaitNamedPipeA(name, 2000);
  }
  return KernelHandle();
}

int Answer(HANDLE pipe) {
  platform::win32::LineSplitter lines(platform::win32::kLongestQuestion);
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) == FALSE) return kPipeClosed;
    lines.Add(std::string_view(buffer, got));
    while (const std::optional<std::string> line = lines.Next()) {
      std::optional<platform::win32::AgentQuestion> question = platform::win32::ParseQuestion(*line);
      if (!question) return kUnreadable;
      const platform::win32::AgentAnswer answer{question->seq, agent::SurveyWindows(std::move(question->pids))};
      if (!WriteAll(pipe, platform::win32::AnswerLine(answer))) return kPipeClosed;
    }
    if (lines.Overlong()) return kUnreadable;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !platform::win32::IsAgentPipeName(argv[1])) return kUsage;
  const KernelHandle pipe = OpenPipe(argv[1]);
  if (!pipe) return kNoPipe;
  return Answer(pipe.Get());
}
