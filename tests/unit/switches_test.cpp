/*
 * Feeds argument lists to ParseSwitches and compares the command and the silent flag it returns
 * with the expected pair, one test per table row. The rows fix that a switch starts with a slash
 * or a single dash, and that letter case, position and unknown words around it make no difference.
 */
#include <gtest/gtest.h>

#include "framework/switches.h"

namespace {

using framework::ServiceCommand;

struct SwitchCase {
  std::vector<std::string> args;
  ServiceCommand command;
  bool silent;
};

class SwitchesTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchesTest, Parses) {
  const SwitchCase& c = GetParam();
  framework::Switches s = framework::ParseSwitches(c.args);
  EXPECT_EQ(s.command, c.command);
  EXPECT_EQ(s.silent, c.silent);
}

// The two results are independent: "/SILENT" alone gives Run with silent true, while an empty list
// gives Run with silent false.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchesTest,
    testing::Values(
        SwitchCase{{}, ServiceCommand::Run, false},
        SwitchCase{{"/INSTALL"}, ServiceCommand::Install, false},
        SwitchCase{{"-install"}, ServiceCommand::Install, false},
        SwitchCase{{"/Install", "/silent"}, ServiceCommand::Install, true},
        SwitchCase{{"foo", "-SILENT", "bar", "/install"}, ServiceCommand::Install, true},
        SwitchCase{{"/UNINSTALL"}, ServiceCommand::Uninstall, false},
        SwitchCase{{"-uninstall", "-Silent"}, ServiceCommand::Uninstall, true},
        // INSTALL is looked for first.
        SwitchCase{{"/UNINSTALL", "/INSTALL"}, ServiceCommand::Install, false},
        // Two dashes, no prefix, or extra text make no switch.
        SwitchCase{{"--install"}, ServiceCommand::Run, false},
        SwitchCase{{"INSTALL"}, ServiceCommand::Run, false},
        SwitchCase{{"/INSTALLX"}, ServiceCommand::Run, false},
        SwitchCase{{"/"}, ServiceCommand::Run, false},
        SwitchCase{{"/SILENT"}, ServiceCommand::Run, true}));

}  // namespace
