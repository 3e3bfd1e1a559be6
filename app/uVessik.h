// The Vessik service module: its declared settings, the tick timer, the start
// delay and the watch list, and the handlers the service framework calls.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/service.h"
#include "platform/service_application.h"
#include "platform/timer.h"
#include "supervision/supervision_tick.h"
#include "supervision/watch_list.h"

class TSVessik : public platform::TService {
 public:
  explicit TSVessik(platform::TServiceApplication& owner);
  ~TSVessik() override;

  platform::ControlCallback GetServiceController() override;

  void ServiceCreate(platform::TService* sender);
  void ServiceStart(platform::TService* sender, bool& started);
  void ServiceStop(platform::TService* sender, bool& stopped);
  void ServiceExecute(platform::TService* sender);
  void Timer1Timer();

  std::uint16_t FCountdown = 0;
  std::uint16_t FDelayTicks = 0;
  std::unique_ptr<supervision::tRList> FWatchList;
  // Declared after the watch list so it is destroyed, and so stopped, first.
  platform::TTimer Timer1;

 private:
  platform::OsBindings& os_;
  supervision::TickBindings tickBindings_;
};

// The module of this process, through which the control callback reaches it.
// Set only after the module has been created.
extern TSVessik* SVessik;
