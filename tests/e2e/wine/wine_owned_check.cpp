// VessikCheck.exe as it is, with the configuration opened as wine_owner.h
// says, so that under Wine the check can show what the service makes of a
// configuration instead of Wine's missing owners.
#include "check/program.h"
#include "wine_owner.h"

int main(int argc, char** argv) {
  platform::OsBindings os = platform::CreateLookingOsBindings();
  os.openProfile = &wine_owner::OpenAsAdministrators;
  return check::RunCheckProgram(os, argc, argv);
}
