// The access lists VessikAgent.exe's process and thread are created with:
// the console user may wait on them and ask their limited information and
// nothing more (0x100000 SYNCHRONIZE, 0x1000 or 0x0800 query limited: no
// debugging, no memory, no new threads, no READ_CONTROL or WRITE_DAC),
// owning them adds nothing, and SYSTEM keeps full control. Wine keeps no access lists, so
// the lists are tabled here as the text the service converts.
#include "platform/win32/console/agent_security.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/base/sid_text.h"

namespace {

using platform::win32::AgentProcessSddl;
using platform::win32::AgentThreadSddl;

const std::string kUser = "S-1-5-21-1004336348-1177238915-682003330-1001";

TEST(AgentSecurity, GrantsTheUserAndTheOwnerOnlyWaitingAndLimitedQueries) {
  struct Case {
    const char* name;
    std::string sddl;
    std::string expected;
  };
  const Case cases[] = {
      {"process", AgentProcessSddl(kUser),
       "D:P(A;;0x1fffff;;;S-1-5-18)(A;;0x101000;;;" + kUser + ")(A;;0x101000;;;S-1-3-4)"},
      {"thread", AgentThreadSddl(kUser),
       "D:P(A;;0x1fffff;;;S-1-5-18)(A;;0x100800;;;" + kUser + ")(A;;0x100800;;;S-1-3-4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sddl, c.expected);
  }
}

TEST(AgentSecurity, NoListForAUserThatIsNoSid) {
  for (const std::string& user : {std::string(), std::string("alice"), std::string("S-1-5-"),
                                  std::string("S-1-5--21"), std::string("S-1-5-21)(A;;GA;;;WD")}) {
    EXPECT_EQ(AgentProcessSddl(user), "") << user;
    EXPECT_EQ(AgentThreadSddl(user), "") << user;
  }
}

TEST(SidText, TellsASidStringFromOtherText) {
  EXPECT_TRUE(platform::win32::IsSidText("S-1-5-18"));
  EXPECT_TRUE(platform::win32::IsSidText(kUser));
  for (const char* text : {"", "S-1-", "S-1-5-", "s-1-5-18", "S-1-5--18", "S-1-5-18 ", "S-2-5-18", "WD"}) {
    EXPECT_FALSE(platform::win32::IsSidText(text)) << text;
  }
}

}  // namespace
