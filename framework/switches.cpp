/*
 * Reduces the arguments to one command and a silent flag, scanning the whole list for each name,
 * so their order does not matter.
 */
#include "switches.h"

#include <algorithm>

#include "platform/text.h"

namespace framework {
namespace {

bool IsSwitch(const std::string& arg, const std::string& name) {
  // The length test comes first, so arg[0] is not read from an empty argument; "/install" passes
  // with 8 = 7 + 1.
  if (arg.size() != name.size() + 1 || (arg[0] != '/' && arg[0] != '-')) return false;
  return std::equal(name.begin(), name.end(), arg.begin() + 1, [](char n, char a) {
    // Only the argument is upper-cased, so names must be given in capitals.
    return n == platform::AsciiUpper(a);
  });
}

bool HasSwitch(const std::vector<std::string>& args, const std::string& name) {
  return std::any_of(args.begin(), args.end(),
                     [&](const std::string& arg) { return IsSwitch(arg, name); });
}

}  // namespace

Switches ParseSwitches(const std::vector<std::string>& args) {
  Switches result;
  if (HasSwitch(args, "INSTALL")) {
    result.command = ServiceCommand::Install;
  } else if (HasSwitch(args, "UNINSTALL")) {
    result.command = ServiceCommand::Uninstall;
  }
  result.silent = HasSwitch(args, "SILENT");
  return result;
}

}  // namespace framework
