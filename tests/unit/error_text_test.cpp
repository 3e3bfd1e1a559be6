/*
 * Pins the wording of Win32 error messages: the code, a line break, then the system text without
 * its trailing dots, spaces and line ends.
 */
#include <gtest/gtest.h>

#include "framework/error_text.h"

namespace {

TEST(ErrorTextTest, FormatsCodeAndTrimmedSystemText) {
  EXPECT_EQ(framework::Win32ErrorMessage(1073, "The specified service already exists.\r\n"),
            "Win32 Error.  Code: 1073.\nThe specified service already exists");
  EXPECT_EQ(framework::Win32ErrorMessage(5, "Access denied. . \r\n\t"),
            "Win32 Error.  Code: 5.\nAccess denied");
  // Code 0 drops the given text altogether.
  EXPECT_EQ(framework::Win32ErrorMessage(0, "anything"), "A Win32 API function failed");
  EXPECT_EQ(framework::TrimSystemText("...\r\n"), "");
  EXPECT_EQ(framework::TrimSystemText("v1.2 ok"), "v1.2 ok");
}

}  // namespace
