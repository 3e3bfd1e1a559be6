#include "status_publisher.h"

#include <utility>

#include "platform/message_ids.h"
#include "supervision/metrics_text.h"
#include "supervision/status_json.h"
#include "texts/service_texts.h"

const char kMetricsFileKey[] = "MetricsFile";

StatusPublisher::StatusPublisher(platform::PublishedFiles* files, LogError logError)
    : files_(files), logError_(std::move(logError)) {}

void StatusPublisher::Start(const std::string& metricsPath) {
  status_ = Target{};
  metrics_ = Target{};
  if (!files_) return;
  if (const std::string problem = files_->PrepareStatusFolder(); !problem.empty()) {
    logError_(texts::StatusFileNotWritten(problem), platform::kStatusFileMessageId);
  } else {
    status_.path = files_->StatusPath();
  }
  if (metricsPath.empty()) return;
  // The service writes as the system's most powerful account: a folder that
  // others can change would let them choose what it overwrites.
  if (const std::string why = files_->FolderChangeableByUsers(metricsPath); !why.empty()) {
    logError_(texts::MetricsFolderChangeableByUsers(metricsPath, why), platform::kMetricsFileMessageId);
    return;
  }
  metrics_.path = metricsPath;
}

void StatusPublisher::Publish(const supervision::ServiceFacts& service, const supervision::tRList& entries) {
  if (!status_.path.empty()) {
    Write(status_, supervision::StatusJson(service, entries), platform::kStatusFileMessageId);
  }
  if (!metrics_.path.empty()) {
    Write(metrics_, supervision::MetricsText(service, entries), platform::kMetricsFileMessageId);
  }
}

void StatusPublisher::Write(Target& target, const std::string& text, const char* messageId) {
  if (text == target.written) return;
  const std::string problem = files_->Replace(target.path, text);
  if (problem.empty()) {
    target.written = text;
  } else if (problem != target.problem) {
    logError_(texts::FileNotWritten(target.path, problem), messageId);
  }
  target.problem = problem;
}
