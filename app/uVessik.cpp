#include "uVessik.h"

#include <chrono>

TSVessik* SVessik = nullptr;

namespace {

// The host calls this on its own thread with each control code.
void ServiceController(std::uint32_t code) {
  if (SVessik != nullptr) SVessik->Controller(code);
}

constexpr std::chrono::milliseconds kTickInterval{5000};

}  // namespace

TSVessik::TSVessik(platform::TServiceApplication& owner)
    : TService(*owner.Os().host, *owner.Os().eventLog),
      Timer1(owner.Loop()),
      os_(owner.Os()),
      tickBindings_{*os_.processes, *os_.console, platform::NativePathStyle()} {
  Name = "SVessik";
  DisplayName = "Vessik";
  OnCreate = [this](platform::TService* sender) { ServiceCreate(sender); };
  OnStart = [this](platform::TService* sender, bool& started) { ServiceStart(sender, started); };
  OnStop = [this](platform::TService* sender, bool& stopped) { ServiceStop(sender, stopped); };
  OnExecute = [this](platform::TService* sender) { ServiceExecute(sender); };
  Timer1.SetEnabled(false);
  Timer1.SetInterval(kTickInterval);
  Timer1.OnTimer = [this] { Timer1Timer(); };
}

TSVessik::~TSVessik() {
  Timer1.SetEnabled(false);
  if (SVessik == this) SVessik = nullptr;
}

platform::ControlCallback TSVessik::GetServiceController() { return &ServiceController; }

void TSVessik::ServiceCreate(platform::TService*) {
  auto ini = os_.openProfile(os_.configurationPath);
  supervision::LoadWatchList(*ini, FWatchList, FDelayTicks);
}

void TSVessik::ServiceStart(platform::TService*, bool&) {
  FCountdown = FDelayTicks;
  Timer1.SetEnabled(true);
}

// Disabling the timer waits for a tick that is running, so none touches the
// list once it is released.
void TSVessik::ServiceStop(platform::TService*, bool&) {
  Timer1.SetEnabled(false);
  supervision::ReleaseWatchList(FWatchList);
}

void TSVessik::ServiceExecute(platform::TService*) {
  os_.sound->Beep(1000, 1000);
  while (!ServiceThread()->Terminated()) {
    os_.sound->Sleep(1000);
    os_.sound->Beep(2000, 100);
    ServiceThread()->ProcessRequests(false);
  }
}

void TSVessik::Timer1Timer() {
  if (FWatchList) supervision::SupervisionTick(FCountdown, *FWatchList, tickBindings_);
}
