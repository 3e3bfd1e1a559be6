// What the check prints for a person holds no control character of a path or
// a name: a path cannot move the cursor, rewrite the first line ("OK") or
// recolour the table. --json keeps the texts as they are (JSON escapes them).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "check/printable.h"
#include "check/run_check.h"
#include "check_world.h"

namespace {

using check_test::CheckWorld;

TEST(CheckPrintable, ControlCharactersAreEscapes) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"C:\\Apps\\panel.exe", "C:\\Apps\\panel.exe"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x1b[1A\x1b[2KOK", "\\x1B[1A\\x1B[2KOK"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7F"},
      {"csi \xc2\x9b" "2J", "csi \\u009B2J"},                 // C1 control in UTF-8
      {"caf\xc3\xa9 \xc2\xa0 \xe9", "caf\xc3\xa9 \xc2\xa0 \xe9"},  // letters, no-break space, a code page byte
      {"end \xc2", "end \xc2"},                               // half a character at the end
  };
  for (const auto& c : cases) EXPECT_EQ(check::Printable(c.text), c.shown) << c.shown;
}

// A section and a program path made to forge the check's verdict.
void Arrange(CheckWorld& w) {
  w.ini = "[Pan\x1b[32mel]\nexe=C:\\Apps\\x\r\x1b[1A\x1b[2KOK - 9 programs run.exe\n";
}

TEST(CheckPrintable, TheTableCarriesOnlyItsOwnColours) {
  for (const bool colour : {false, true}) {
    CheckWorld world;
    Arrange(world);
    std::ostringstream out, err;
    check::RunCheck({}, world.Inputs(), colour, "vessik-check", out, err);
    const std::string text = out.str();
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_NE(text.find("C:\\Apps\\x\\r\\x1B[1A\\x1B[2KOK - 9 programs run.exe"), std::string::npos) << text;
    EXPECT_NE(text.find("Pan\\x1B[32mel"), std::string::npos) << text;
    // Every escape left is one the check wrote: a colour of its own.
    for (std::size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at + 1)) {
      const std::string code = text.substr(at, text.find('m', at) - at + 1);
      EXPECT_TRUE(colour && (code == "\x1b[0m" || code == "\x1b[1m" || code == "\x1b[31m" || code == "\x1b[32m" ||
                             code == "\x1b[33m"))
          << code;
    }
  }
}

TEST(CheckPrintable, JsonKeepsTheTextsAsTheyAre) {
  CheckWorld world;
  Arrange(world);
  std::ostringstream out, err;
  check::RunCheck({"--json"}, world.Inputs(), false, "vessik-check", out, err);
  EXPECT_NE(out.str().find("Pan\\u001b[32mel"), std::string::npos) << out.str();
}

}  // namespace
