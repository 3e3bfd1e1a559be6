// The service as Vessik.exe is, for the supervision scenarios under Wine,
// with the configuration opened as wine_owner.h says.
#include <string>
#include <vector>

#include "app/uVessik.h"
#include "framework/service_application.h"
#include "platform/os_bindings.h"
#include "wine_owner.h"

int main(int argc, char** argv) {
  platform::OsBindings os = platform::CreateOsBindings();
  os.openProfile = &wine_owner::OpenAsAdministrators;
  framework::TServiceApplication application(os);
  application.Initialize();
  application.CreateForm(SVessik);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return application.Run(args);
}
