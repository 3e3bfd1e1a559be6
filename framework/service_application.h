// The service application: owns the service module, reads the command line,
// installs or removes the service, or serves it while the main thread runs its
// loop until the host is done.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "main_loop.h"
#include "platform/os_bindings.h"
#include "service.h"

namespace framework {

using platform::HostResult;
using platform::OsBindings;
using platform::ServiceRegistration;

class TServiceApplication {
 public:
  explicit TServiceApplication(OsBindings& os);
  ~TServiceApplication();

  void Initialize();

  // Builds the module with this application as owner (and `settings`, what
  // else its constructor takes), fires its OnCreate and only then stores it
  // in `slot`, so `slot` is unset while OnCreate runs and stays unset if
  // construction fails.
  template <typename Module, typename... Settings>
  void CreateForm(Module*& slot, Settings&&... settings) {
    auto module = std::make_unique<Module>(*this, std::forward<Settings>(settings)...);
    module->DoCreate();
    slot = module.get();
    module_ = std::move(module);
  }

  // Handles the switches or serves the service; returns the exit code.
  int Run(const std::vector<std::string>& args);

  OsBindings& Os() { return os_; }
  MainLoop& Loop() { return loop_; }

 private:
  int Install(bool silent);
  int Uninstall(bool silent);
  int Serve();
  ServiceRegistration Registration() const;

  OsBindings& os_;
  MainLoop loop_;
  std::unique_ptr<TService> module_;
};

}  // namespace framework
