#include "platform/win32/console/hung_app_window_probe.h"

#include <windows.h>
// After <windows.h>, whose types it uses.
#include <wtsapi32.h>

#include "platform/win32/console/agent_process.h"
#include "platform/win32/console/console_token.h"
#include "platform/win32/processes/token_user.h"

namespace platform::win32 {
namespace {

// An agent that has not connected by then, or leaves a question
// unanswered that long, is ended and started again.
constexpr std::uint32_t kConnectWithinMs = 30 * 1000;
constexpr std::uint32_t kSilentAfterMs = 30 * 1000;
// The most the service reads of the agent per check.
constexpr std::size_t kMostReadPerCheck = 2 * kLongestAnswer;

bool IsFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Whether someone is logged on in the console session, for a caller that
// may not ask for the token: the session's user name then says it.
bool SomeoneAtConsole() {
  DWORD session = 0;
  DWORD error = ERROR_SUCCESS;
  const KernelHandle token = ConsoleToken(session, error);
  if (token) return true;
  if (session == 0xFFFFFFFF || error == ERROR_NO_TOKEN) return false;
  char* name = nullptr;
  DWORD bytes = 0;
  if (::WTSQuerySessionInformationA(WTS_CURRENT_SERVER_HANDLE, session, WTSUserName, &name, &bytes) == FALSE) {
    return false;
  }
  const bool someone = name != nullptr && name[0] != '\0';
  ::WTSFreeMemory(name);
  return someone;
}

}  // namespace

HungAppWindowProbe::HungAppWindowProbe(AgentLaunching launching) : launching_(std::move(launching)) {}

HungAppWindowProbe::~HungAppWindowProbe() { EndAgent(); }

WindowTesting HungAppWindowProbe::Describe() {
  WindowTesting testing;
  if (!IsFile(launching_.agentPath)) {
    testing.why = WhyNoWindowTest::NoAgent;
  } else if (!SomeoneAtConsole()) {
    testing.why = WhyNoWindowTest::NobodyAtConsole;
  } else {
    testing.test = WindowTest::HungAppWindow;
  }
  return testing;
}

void HungAppWindowProbe::Stop() { EndAgent(); }

void HungAppWindowProbe::EndAgent() {
  // The pipe first: its I/O is cancelled while the agent is still there.
  pipe_.reset();
  agent_.reset();
  exchange_.reset();
  agentLogonSid_.clear();
  agentUser_ = SessionUser{};
  accepted_ = false;
}

WindowReport HungAppWindowProbe::Probe(const ProcessesOf& processesOf) {
  if (!launching_.startsAgent) return WindowReport{};
  const std::uint32_t now = ::GetTickCount();
  DWORD session = 0;
  DWORD error = ERROR_SUCCESS;
  const KernelHandle token = ConsoleToken(session, error);
  if (!token) {
    EndAgent();
    return WindowReport{};
  }
  // Another logon (another user, or the same one logged on again) gets an
  // agent of its own; one that has ended is started again. The old agent
  // ends with its conversation, so nothing it said is reported after.
  const std::string logonSid = LogonSidText(token.Get());
  if (agent_ && (agentLogonSid_ != logonSid || agent_->Session() != SessionOf(token.Get()) || !agent_->Running())) {
    EndAgent();
  }
  if (!agent_ && !StartAgent(token.Get(), logonSid, now)) return WindowReport{};
  return Converse(processesOf, now);
}

bool HungAppWindowProbe::StartAgent(HANDLE token, const std::string& logonSid, std::uint32_t nowMs) {
  if (!restarts_.MayStart(nowMs) || logonSid.empty()) return false;
  restarts_.Started(nowMs);
  DWORD error = ERROR_SUCCESS;
  pipe_ = AgentPipe::Create(logonSid, error);
  if (pipe_) agent_ = AgentProcess::Start(token, launching_.agentPath, pipe_->Name(), launching_.desktop, error);
  if (!agent_) {
    EndAgent();
    return false;
  }
  exchange_ = std::make_unique<AgentExchange>();
  agentLogonSid_ = logonSid;
  agentUser_ = SessionUser{TokenUserSid(token), std::to_string(agent_->Session())};
  startedAtMs_ = nowMs;
  return true;
}

bool HungAppWindowProbe::Accepted(std::uint32_t nowMs) {
  if (accepted_) return true;
  switch (pipe_->PollConnect()) {
    case AgentPipe::State::Waiting:
      if (nowMs - startedAtMs_ > kConnectWithinMs) EndAgent();
      return false;
    case AgentPipe::State::Broken:
      EndAgent();
      return false;
    case AgentPipe::State::Connected:
      break;
  }
  const StartedAgent started{agent_->Running(), agent_->Pid(), agent_->Session()};
  const PipeClientVerdict verdict = JudgePipeClient(started, launching_.readClient(pipe_->Handle()));
  if (verdict == PipeClientVerdict::Accept) return accepted_ = true;
  if (verdict == PipeClientVerdict::AgentGone || pipe_->Refuse() == AgentPipe::State::Broken) EndAgent();
  return false;
}

WindowReport HungAppWindowProbe::Converse(const ProcessesOf& processesOf, std::uint32_t nowMs) {
  if (!Accepted(nowMs)) return WindowReport{};
  std::string bytes;
  if (!pipe_->Drain(bytes, kMostReadPerCheck) || !exchange_->Received(bytes) ||
      exchange_->OldestWait(nowMs) > kSilentAfterMs) {
    EndAgent();
    return WindowReport{};
  }
  WindowReport report = exchange_->TakeReport();
  if (report.heard) restarts_.Answered();
  // The launches are listed only for a question that goes out.
  if (pipe_->Writable() && exchange_->MayAsk()) {
    const std::optional<std::string> question = exchange_->Ask(processesOf(agentUser_), nowMs);
    if (question && !pipe_->Send(*question)) {
      EndAgent();
      return WindowReport{};
    }
  }
  return report;
}

}  // namespace platform::win32
