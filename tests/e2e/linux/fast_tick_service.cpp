// vessik as it is released, with the end-to-end tests' tick (e2e_tick.h) in
// place of the five-second one; everything else is the release's.
#include <string>
#include <vector>

#include "app/uVessik.h"
#include "framework/service_application.h"
#include "platform/os_bindings.h"
#include "tests/e2e/linux/e2e_tick.h"

int main(int argc, char** argv) {
  platform::OsBindings os = platform::CreateOsBindings();
  framework::TServiceApplication application(os);
  application.Initialize();
  application.CreateForm(SVessik, e2e::kTestTick);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return application.Run(args);
}
