// The bundle of Windows bindings and the small ones: command-line style,
// event log and sound.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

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

// Entries come from the service thread and from ticks on the main thread at
// the same time, each source opened on its first entry. Wine reads nothing
// back, but two threads writing under new and known sources side by side
// must neither fail the caller nor corrupt what the log keeps of its sources.
void EventLogTakesEntriesFromTwoThreadsAtOnce(wintest::T& t) {
  const platform::OsBindings os = platform::CreateOsBindings();
  std::atomic<int> written{0};
  const auto write = [&](const std::string& sourcePrefix) {
    for (int i = 0; i < 300; ++i) {
      os.eventLog->ReportError(sourcePrefix + std::to_string(i % 60), "entry " + std::to_string(i));
      os.eventLog->ReportError(os.executableFileName, "entry " + std::to_string(i));
      ++written;
    }
  };
  std::thread serviceThread(write, "SVessikTestA");
  std::thread mainThread(write, "SVessikTestB");
  serviceThread.join();
  mainThread.join();
  CHECK_EQ(written.load(), 600);
}

// The execute loop's pass takes its second from Sleep: a Sleep that returned
// at once would turn the loop into a stream of beeps. Beep returns (at once
// under Wine, after the tone on Windows).
void SleepWaitsTheTimeAskedAndBeepReturns(wintest::T& t) {
  const platform::OsBindings os = platform::CreateOsBindings();
  const ULONGLONG start = ::GetTickCount64();
  os.sound->Sleep(300);
  const ULONGLONG slept = ::GetTickCount64() - start;
  CHECK(slept >= 250);  // the tick count moves in steps of up to 16 ms
  os.sound->Beep(2000, 10);
}

// Whether a metrics path would lie among the service's own files: letter
// case, either separator and "." and ".." steps do not hide it; a folder
// whose name only begins the same is another.
void PublishedFilesTellTheServicesFolders(wintest::T& t) {
  const platform::OsBindings os = platform::CreateOsBindings();
  if (!CHECK(os.publishedFiles != nullptr)) return;
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"c:\\Vessik\\Vessik.ini", true},
      {"C:/VESSIK/metrics.prom", true},
      {"c:\\Vessik\\sub\\m.prom", true},
      {"c:\\other\\..\\Vessik\\m.prom", true},
      {"c:\\Vessik2\\m.prom", false},
      {"c:\\m.prom", false},
  };
  for (const auto& c : cases) {
    std::printf("  %s\n", c.path);
    CHECK_EQ(os.publishedFiles->InFolderOf(c.path, os.configurationPath), c.inside);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(
      argc, argv,
      {{"bundle_names_the_fixed_path_and_the_executable", BundleNamesTheFixedPathAndTheExecutable},
       {"command_line_style_of_the_ansi_code_page", CommandLineStyleOfTheAnsiCodePage},
       {"event_log_takes_entries_from_two_threads_at_once", EventLogTakesEntriesFromTwoThreadsAtOnce},
       {"sleep_waits_the_time_asked_and_beep_returns", SleepWaitsTheTimeAskedAndBeepReturns},
       {"published_files_tell_the_services_folders", PublishedFilesTellTheServicesFolders}});
}
