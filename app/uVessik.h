// The Vessik service module: its declared settings, the tick timer, the start
// delay and the watch list, and the handlers the service framework calls.
// The tick it is given paces everything it does: the checks, the start
// delay's steps and the rules counted in ticks.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "framework/service.h"
#include "framework/service_application.h"
#include "framework/timer.h"
#include "status_publisher.h"
#include "supervision/command_line_rules.h"
#include "supervision/supervision_tick.h"
#include "supervision/tick_pace.h"
#include "supervision/watch_list.h"

class TSVessik : public framework::TService {
 public:
  explicit TSVessik(framework::TServiceApplication& owner,
                    std::chrono::milliseconds tick = supervision::kTickInterval);
  ~TSVessik() override;

  platform::ControlCallback GetServiceController() override;

  void ServiceCreate(framework::TService* sender);
  void ServiceStart(framework::TService* sender, bool& started);
  void ServiceStop(framework::TService* sender, bool& stopped);
  void ServiceShutdown(framework::TService* sender);
  void ServiceExecute(framework::TService* sender);
  std::string ServiceBeforeInstall(framework::TService* sender);
  void ServiceAfterInstall(framework::TService* sender);
  void Timer1Timer();

  std::uint16_t FCountdown = 0;
  std::uint16_t FDelayTicks = 0;
  std::unique_ptr<supervision::tRList> FWatchList;
  // Declared after the watch list so it is destroyed, and so stopped, first.
  framework::TTimer Timer1;

 private:
  platform::OsBindings& os_;
  std::unique_ptr<supervision::CommandLineRules> rules_;
  supervision::TickBindings tickBindings_;
  // The service's own view beside the entries', and where it goes.
  supervision::ServiceFacts facts_;
  std::string metricsPath_;
  StatusPublisher publisher_;

  // Asks who is at the console, for the published view.
  void RefreshConsole();
  // What a stop and a shutdown both do: no tick runs any more, and the
  // published view says the service has stopped.
  void EndSupervision();
};

// The module of this process, through which the control callback reaches it.
// Set only after the module has been created.
extern TSVessik* SVessik;
