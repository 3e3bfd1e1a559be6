#include <gtest/gtest.h>

#include "platform/error_text.h"
#include "platform/switches.h"

namespace {

using platform::ServiceCommand;

struct SwitchCase {
  std::vector<std::string> args;
  ServiceCommand command;
  bool silent;
};

class SwitchesTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchesTest, Parses) {
  const SwitchCase& c = GetParam();
  platform::Switches s = platform::ParseSwitches(c.args);
  EXPECT_EQ(s.command, c.command);
  EXPECT_EQ(s.silent, c.silent);
}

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

TEST(ErrorTextTest, FormatsCodeAndTrimmedSystemText) {
  EXPECT_EQ(platform::Win32ErrorMessage(1073, "The specified service already exists.\r\n"),
            "Win32 Error.  Code: 1073.\nThe specified service already exists");
  EXPECT_EQ(platform::Win32ErrorMessage(5, "Access denied. . \r\n\t"),
            "Win32 Error.  Code: 5.\nAccess denied");
  EXPECT_EQ(platform::Win32ErrorMessage(0, "anything"), "A Win32 API function failed");
  EXPECT_EQ(platform::TrimSystemText("...\r\n"), "");
  EXPECT_EQ(platform::TrimSystemText("v1.2 ok"), "v1.2 ok");
}

}  // namespace
