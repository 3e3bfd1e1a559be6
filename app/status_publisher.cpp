#include "status_publisher.h"

#include <utility>

#include "platform/message_ids.h"
#include "supervision/metrics_text.h"
#include "supervision/status_json.h"
#include "texts/service_texts.h"

const char kMetricsFileKey[] = "MetricsFile";

StatusPublisher::StatusPublisher(platform::PublishedFiles* files, LogError logError,
                                 const platform::AnsiCodePage* codePage, std::chrono::milliseconds tick)
    : files_(files),
      logError_(std::move(logError)),
      codePage_(codePage),
      heartbeatSeconds_(supervision::HeartbeatSeconds(tick)) {}

void StatusPublisher::Start(const std::string& metricsPath, const std::string& configurationPath) {
  status_ = Target{};
  metrics_ = Target{};
  if (!files_) return;
  if (const std::string problem = files_->PrepareStatusFolder(); !problem.empty()) {
    logError_(texts::StatusFileNotWritten(problem), platform::kStatusFileMessageId);
  } else {
    status_.path = files_->StatusPath();
  }
  if (metricsPath.empty()) return;
  // Written over whatever is there, it would replace the configuration, the
  // status file or what the service keeps beside them.
  for (const std::string& own : {configurationPath, files_->StatusPath()}) {
    if (!own.empty() && files_->InFolderOf(metricsPath, own)) {
      logError_(texts::MetricsFileAmongServiceFiles(metricsPath, own), platform::kMetricsFileMessageId);
      return;
    }
  }
  // The service writes as the system's most powerful account: a folder that
  // others can change would let them choose what it overwrites.
  if (const std::string why = files_->FolderChangeableByUsers(metricsPath); !why.empty()) {
    logError_(texts::MetricsFolderChangeableByUsers(metricsPath, why), platform::kMetricsFileMessageId);
    return;
  }
  // A path named by a slip (a system file, another program's output) is
  // never written over: only a file this service wrote, or none.
  const platform::FileAtPath there = files_->Peek(metricsPath, supervision::kMetricsTextStart.size());
  const bool own = there.kind == platform::FileAtPath::Kind::Nothing ||
                   (there.kind == platform::FileAtPath::Kind::File && supervision::BeginsAsMetricsText(there.head));
  if (!own) {
    logError_(texts::MetricsFileNotTheServices(metricsPath), platform::kMetricsFileMessageId);
    return;
  }
  metrics_.path = metricsPath;
}

void StatusPublisher::Publish(const supervision::ServiceFacts& service, const supervision::tRList& entries) {
  if (!status_.path.empty()) {
    Write(status_, service, [&](const supervision::ServiceFacts& facts) { return supervision::StatusJson(facts, entries); },
          platform::kStatusFileMessageId);
  }
  if (!metrics_.path.empty()) {
    Write(metrics_, service,
          [&](const supervision::ServiceFacts& facts) { return supervision::MetricsText(facts, entries, codePage_); },
          platform::kMetricsFileMessageId);
  }
}

void StatusPublisher::Write(Target& target, const supervision::ServiceFacts& service, const Render& render,
                            const char* messageId) {
  supervision::ServiceFacts quiet = service;
  quiet.lastCheckAt = 0;
  std::string quietText = render(quiet);
  // A clock set back makes the heartbeat due at once rather than never.
  const std::int64_t sinceWritten = service.lastCheckAt - target.heartbeatAt;
  const bool heartbeatDue = sinceWritten < 0 || sinceWritten >= heartbeatSeconds_;
  if (quietText == target.quietText && !heartbeatDue) return;
  const std::string problem = files_->Replace(target.path, render(service));
  if (problem.empty()) {
    target.quietText = std::move(quietText);
    target.heartbeatAt = service.lastCheckAt;
  } else if (problem != target.problem) {
    logError_(texts::FileNotWritten(target.path, problem), messageId);
  }
  target.problem = problem;
}
