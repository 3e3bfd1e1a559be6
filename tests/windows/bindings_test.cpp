// The bundle of Windows bindings and the small ones: command-line style,
// event log and sound.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "check.h"
#include "platform/os_bindings.h"
#include "support.h"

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

// A folder someone made at the temporary name neither blocks a write nor is
// touched by one; each write replaces the whole file.
void AFolderAtTheTemporaryNameDoesNotBlockAWrite(wintest::T& t) {
  const platform::OsBindings os = platform::CreateOsBindings();
  if (!CHECK(os.publishedFiles != nullptr)) return;
  wintest::TempDir dir;
  const std::string file = dir.File("vessik.prom");
  const std::string planted = file + ".new";
  CHECK(::CreateDirectoryA(planted.c_str(), nullptr));
  for (const char* content : {"first\n", "second\n"}) {
    CHECK_EQ(os.publishedFiles->Replace(file, content), "");
    CHECK_EQ(wintest::ReadTextFile(file), content);
  }
  const DWORD attributes = ::GetFileAttributesA(planted.c_str());
  CHECK(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  // Nothing is left beside the file but the planted folder.
  WIN32_FIND_DATAA found{};
  const HANDLE search = ::FindFirstFileA(dir.File("*").c_str(), &found);
  int names = 0;
  if (CHECK(search != INVALID_HANDLE_VALUE)) {
    do {
      if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..") ++names;
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  CHECK_EQ(names, 2);
  ::RemoveDirectoryA(planted.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(
      argc, argv,
      {{"bundle_names_the_fixed_path_and_the_executable", BundleNamesTheFixedPathAndTheExecutable},
       {"command_line_style_of_the_ansi_code_page", CommandLineStyleOfTheAnsiCodePage},
       {"event_log_takes_entries_from_two_threads_at_once", EventLogTakesEntriesFromTwoThreadsAtOnce},
       {"sleep_waits_the_time_asked_and_beep_returns", SleepWaitsTheTimeAskedAndBeepReturns},
       {"published_files_tell_the_services_folders", PublishedFilesTellTheServicesFolders},
       {"a_folder_at_the_temporary_name_does_not_block_a_write", AFolderAtTheTemporaryNameDoesNotBlockAWrite}});
}
