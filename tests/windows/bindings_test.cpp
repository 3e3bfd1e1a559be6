// The bundle of Windows bindings and the small ones with nothing to read back:
// command-line style, event log and sound.
#include <string>

#include "check.h"
#include "platform/os_bindings.h"

namespace {

void BundleNamesTheFixedPathAndTheExecutable(wintest::T& t) {
  const platform::OsBindings os = platform::CreateOsBindings();
  CHECK_EQ(os.configurationPath, "c:\\Vessik\\Vessik.ini");
  CHECK_EQ(os.executableFileName, "bindings_test.exe");
  CHECK(os.host && os.processes && os.console && os.programFiles && os.eventLog && os.sound);
  CHECK(os.openProfile != nullptr);
  CHECK(os.secureConfigurationFolder != nullptr);
}

// Windows command lines over the ANSI code page; 1252 has no double-byte
// characters.
void CommandLineStyleOfTheAnsiCodePage(wintest::T& t) {
  const platform::OsBindings os = platform::CreateOsBindings();
  CHECK(os.commandLineStyle == platform::CommandLineStyle::Windows);
  if (!CHECK(os.ansiCodePage != nullptr)) return;
  const unsigned char bytes[] = {'A', '\\', ':', 0x81, 0xE9};
  for (const unsigned char byte : bytes) CHECK(!os.ansiCodePage->IsLeadByte(byte));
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
       {"command_line_style_of_the_ansi_code_page", CommandLineStyleOfTheAnsiCodePage},
       {"event_log_takes_entries_under_two_sources", EventLogTakesEntriesUnderTwoSources},
       {"sound_returns", SoundReturns}});
}
