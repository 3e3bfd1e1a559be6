// The built Vessik.exe's message table as the Event Viewer reads it: the
// executable loaded as a data file, message 0 formatted with the entry's one
// insertion string gives that string, whole and unchanged.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "check.h"

namespace {

// The executable under test, as a Windows path (ctest gives the host's).
std::string ServiceExecutable() {
  const char* host = std::getenv("VESSIK_SERVICE_EXE");
  if (host == nullptr) return std::string();
  std::string path = std::string("Z:") + host;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

struct LoadedModule {
  HMODULE module;
  ~LoadedModule() {
    if (module != nullptr) ::FreeLibrary(module);
  }
};

// Message `id` of `module` with `text` as %1, or "<error N>".
std::string Formatted(HMODULE module, DWORD id, const std::string& text) {
  const DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(text.c_str())};
  char* buffer = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      module, id, 0, reinterpret_cast<char*>(&buffer), 0, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(arguments)));
  if (length == 0) return "<error " + std::to_string(::GetLastError()) + ">";
  std::string formatted(buffer, length);
  ::LocalFree(buffer);
  return formatted;
}

void MessageZeroIsTheEntryText(wintest::T& t) {
  const std::string path = ServiceExecutable();
  if (!CHECK(!path.empty())) return;
  const LoadedModule loaded{::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)};
  if (!CHECK(loaded.module != nullptr)) return;
  // Entries as the service writes them: one line, several, and texts whose
  // percent signs and inserts stand for themselves.
  const char* const entries[] = {
      "The configuration \"c:\\Vessik\\Vessik.ini\" is not read: Everyone may change it.",
      "Service failed on start:\r\nAccess is denied.",
      "100% of %1 and %2!s! stay as written",
  };
  for (const char* entry : entries) CHECK_EQ(Formatted(loaded.module, 0, entry), entry);
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv, {{"message_zero_is_the_entry_text", MessageZeroIsTheEntryText}});
}
