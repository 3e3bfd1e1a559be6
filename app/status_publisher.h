// Publishes the service's view: the status file always, the metrics file
// when the configuration names one. A file is written when its text differs
// from what was last written to it in more than the heartbeat, and for the
// heartbeat alone once HeartbeatSeconds of the tick have passed since it was
// last written: a quiet service rewrites each file once a minute, so the
// file's age tells a quiet service from a dead one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ansi_code_page.h"
#include "platform/published_files.h"
#include "supervision/service_facts.h"
#include "supervision/tick_pace.h"
#include "supervision/watch_list.h"

// The [OPTIONS] key that names the metrics file.
extern const char kMetricsFileKey[];

class StatusPublisher {
 public:
  // What the operator is told: the text and the journal's MESSAGE_ID of
  // its kind.
  using LogError = std::function<void(const std::string& text, const char* messageId)>;
  // `files` may be null (nothing is published). `codePage`: what entry
  // names are written in, converted to UTF-8 for the metrics; null: UTF-8.
  // `tick`: the service's tick, which the heartbeat's pace follows.
  StatusPublisher(platform::PublishedFiles* files, LogError logError, const platform::AnsiCodePage* codePage = nullptr,
                  std::chrono::milliseconds tick = supervision::kTickInterval);

  // Prepares the status folder and takes `metricsPath` (empty: no metrics),
  // refused with a warning when it would lie among the service's own files
  // (in the folder of `configurationPath` or of the status file, or below)
  // or when ordinary users can change its folder. The next Publish writes
  // both files, whatever was written before.
  void Start(const std::string& metricsPath, const std::string& configurationPath = std::string());
  // Writes what changed since the last call, and a heartbeat that is due.
  void Publish(const supervision::ServiceFacts& service, const supervision::tRList& entries);

 private:
  // One published file and what was last written to it.
  struct Target {
    std::string path;  // empty: not published
    std::string quietText;  // the last text written, its heartbeat left out
    std::int64_t heartbeatAt = 0;  // the heartbeat it was written with
    std::string problem;  // the last failure, logged once
  };
  using Render = std::function<std::string(const supervision::ServiceFacts&)>;
  void Write(Target& target, const supervision::ServiceFacts& service, const Render& render, const char* messageId);

  platform::PublishedFiles* files_;
  LogError logError_;
  const platform::AnsiCodePage* codePage_;
  std::int64_t heartbeatSeconds_;
  Target status_;
  Target metrics_;
};
