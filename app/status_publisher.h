// Publishes the service's view: the status file always, the metrics file
// when the configuration names one. A file is written only when its text
// differs from what was last written to it, so quiet checks write nothing.
#pragma once

#include <functional>
#include <string>

#include "platform/published_files.h"
#include "supervision/service_facts.h"
#include "supervision/watch_list.h"

// The [OPTIONS] key that names the metrics file.
extern const char kMetricsFileKey[];

class StatusPublisher {
 public:
  // What the operator is told: the text and the journal's MESSAGE_ID of
  // its kind.
  using LogError = std::function<void(const std::string& text, const char* messageId)>;
  // `files` may be null (nothing is published).
  StatusPublisher(platform::PublishedFiles* files, LogError logError);

  // Prepares the status folder and takes `metricsPath` (empty: no metrics),
  // refused with a warning when ordinary users can change its folder.
  void Start(const std::string& metricsPath);
  // Writes what changed since the last call.
  void Publish(const supervision::ServiceFacts& service, const supervision::tRList& entries);

 private:
  // One published file and what was last written to it.
  struct Target {
    std::string path;  // empty: not published
    std::string written;
    std::string problem;  // the last failure, logged once
  };
  void Write(Target& target, const std::string& text, const char* messageId);

  platform::PublishedFiles* files_;
  LogError logError_;
  Target status_;
  Target metrics_;
};
