// The bundle of Windows bindings and the small ones with nothing to read back:
// path style, event log and sound.
#include <string>

#include "check.h"
#include "platform/os_bindings.h"
#include "platform/path_style.h"

namespace {

void BundleNamesTheFixedPathAndTheExecutable(wintest::T& t) {
  const platform::OsBindings os = platform::CreateOsBindings();
  CHECK_EQ(os.configurationPath, "c:\\Vessik\\Vessik.ini");
  CHECK_EQ(os.executableFileName, "bindings_test.exe");
  CHECK(os.host && os.processes && os.console && os.eventLog && os.sound);
  CHECK(os.openProfile != nullptr);
}

// Code page 1252 has no double-byte characters.
void PathStyleOfTheAnsiCodePage(wintest::T& t) {
  const platform::PathStyle& style = platform::NativePathStyle();
  CHECK(style.windows);
  if (!CHECK(style.isLeadByte != nullptr)) return;
  const unsigned char bytes[] = {'A', '\\', ':', 0x81, 0xE9};
  for (const unsigned char byte : bytes) CHECK(!style.isLeadByte(byte));
}

// Entries under two sources, each opened once and reused; nothing to read
// back under Wine, but neither source may fail the caller.
void EventLogTakesEntriesUnderTwoSources(wintest::T& t) {
  const platform::OsBindings os = platform::CreateOsBindings();
  for (const char* text : {"first entry", "second entry", "third entry"}) {
    os.eventLog->ReportError("SVessikTest", text);
    os.eventLog->ReportError(os.executableFileName, text);
  }
  CHECK(true);
}

void SoundReturns(wintest::T& t) {
  const platform::OsBindings os = platform::CreateOsBindings();
  os.sound->Beep(2000, 10);
  os.sound->Sleep(10);
  CHECK(true);
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(
      argc, argv,
      {{"bundle_names_the_fixed_path_and_the_executable", BundleNamesTheFixedPathAndTheExecutable},
       {"path_style_of_the_ansi_code_page", PathStyleOfTheAnsiCodePage},
       {"event_log_takes_entries_under_two_sources", EventLogTakesEntriesUnderTwoSources},
       {"sound_returns", SoundReturns}});
}
