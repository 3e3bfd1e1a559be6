// Program entry: create the service module (which reads the configuration),
// then install, remove or serve the service as the command line says.
#include <string>
#include <vector>

#include "platform/os_bindings.h"
#include "framework/service_application.h"
#include "uVessik.h"

int main(int argc, char** argv) {
  platform::OsBindings os = platform::CreateOsBindings();
  framework::TServiceApplication application(os);
  application.Initialize();
  application.CreateForm(SVessik);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int exitCode = application.Run(args);
  return exitCode;
}
