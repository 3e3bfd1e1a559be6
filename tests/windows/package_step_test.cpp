// The installer package's step on real files and a real service manager:
// the configuration put in place as a new file, and the service's path put
// in quotes where an installer left them out.
#include <windows.h>

#include <string>
#include <vector>

#include "check.h"
#include "platform/win32/base/handles.h"
#include "platform/win32/service_host/service_image_path.h"
#include "platform/win32/trust/config_install.h"
#include "support.h"

namespace {

using platform::win32::ForgetPreviousConfiguration;
using platform::win32::QuoteServiceImagePath;
using platform::win32::ReplaceConfigurationFile;
using platform::win32::RestorePreviousConfiguration;
using platform::win32::ServiceHandle;

bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct Placing {
  const char* name;
  const char* earlier;   // the configuration before, or null for none
  const char* leftover;  // a file already at the copy's own name, or null
  bool sourceExists;
};

// The given file becomes the configuration, whatever stood there or beside
// it before; a source that cannot be read changes nothing. No copy is left
// behind either way.
void PutsTheGivenFileInPlace(wintest::T& t) {
  const Placing cases[] = {
      {"no configuration before", nullptr, nullptr, true},
      {"an earlier configuration", "[OPTIONS]\r\nStartDelay=99\r\n", nullptr, true},
      {"a leftover copy beside it", "[OPTIONS]\r\nStartDelay=99\r\n", "[Planted]\r\n", true},
      {"a missing source", "[OPTIONS]\r\nStartDelay=99\r\n", nullptr, false},
  };
  const std::string given = "[OPTIONS]\r\nStartDelay=8\r\n[Panel]\r\nexe=C:\\Apps\\panel.exe\r\n";
  for (const Placing& c : cases) {
    wintest::TempDir dir;
    const std::string source = dir.File("fleet.ini");
    const std::string target = dir.File("Vessik.ini");
    if (c.sourceExists) wintest::WriteTextFile(source, given);
    if (c.earlier != nullptr) wintest::WriteTextFile(target, c.earlier);
    if (c.leftover != nullptr) wintest::WriteTextFile(target + ".new", c.leftover);
    const std::string label = std::string(c.name) + ": ";
    const std::string problem = ReplaceConfigurationFile(source, target);
    if (c.sourceExists) {
      CHECK_EQ(label + problem, label);
      CHECK_EQ(label + wintest::ReadTextFile(target), label + given);
    } else {
      CHECK(problem.find("reading \"" + source + "\" failed (error 2)") != std::string::npos);
      CHECK_EQ(label + wintest::ReadTextFile(target), label + c.earlier);
    }
    CHECK_EQ(label + (Exists(target + ".new") ? "a copy is left" : "no copy left"),
             label + "no copy left");
  }
}

std::string ContentOr(const std::string& path, const char* none) {
  return Exists(path) ? wintest::ReadTextFile(path) : none;
}

struct Kept {
  const char* name;
  const char* earlier;  // the configuration before, or null for none
  const char* stale;    // a copy kept by an earlier install, or null
};

// The replaced configuration is kept (never an older kept copy) for the
// rollback, which puts it back; where none was replaced, the rollback leaves
// the new one. The commit drops the kept copy.
void KeepsTheReplacedForTheRollback(wintest::T& t) {
  const Kept cases[] = {
      {"an earlier configuration", "[OPTIONS]\r\nStartDelay=99\r\n", nullptr},
      {"a stale kept copy beside it", "[OPTIONS]\r\nStartDelay=99\r\n", "[Stale]\r\n"},
      {"no configuration before", nullptr, nullptr},
  };
  const std::string given = "[OPTIONS]\r\nStartDelay=8\r\n";
  for (const Kept& c : cases) {
    wintest::TempDir dir;
    const std::string source = dir.File("fleet.ini");
    const std::string target = dir.File("Vessik.ini");
    const std::string previous = target + ".previous";
    wintest::WriteTextFile(source, given);
    if (c.earlier != nullptr) wintest::WriteTextFile(target, c.earlier);
    if (c.stale != nullptr) wintest::WriteTextFile(previous, c.stale);
    const std::string label = std::string(c.name) + ": ";
    CHECK_EQ(label + ReplaceConfigurationFile(source, target), label);
    CHECK_EQ(label + ContentOr(previous, "none kept"), label + (c.earlier ? c.earlier : "none kept"));
    CHECK_EQ(RestorePreviousConfiguration(target), static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(label + ContentOr(target, "none"), label + (c.earlier ? c.earlier : given));
    CHECK(!Exists(previous));
    // Committed instead: the new configuration stays, the kept copy goes.
    CHECK_EQ(label + ReplaceConfigurationFile(source, target), label);
    ForgetPreviousConfiguration(target);
    CHECK_EQ(label + ContentOr(target, "none"), label + given);
    CHECK(!Exists(previous));
  }
}

// A folder where the configuration should be is not replaced, and the copy
// made for it is removed.
void FolderInTheWayFails(wintest::T& t) {
  wintest::TempDir dir;
  const std::string source = dir.File("fleet.ini");
  const std::string target = dir.File("Vessik.ini");
  wintest::WriteTextFile(source, "[OPTIONS]\r\n");
  ::CreateDirectoryA(target.c_str(), nullptr);
  const std::string problem = ReplaceConfigurationFile(source, target);
  CHECK(problem.find("replacing \"" + target + "\" failed") != std::string::npos);
  CHECK((::GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0);
  CHECK(!Exists(target + ".new"));
  CHECK(!Exists(target + ".previous"));
}

// A throwaway service registered with the given path; deleted at the end.
class ThrowawayService {
 public:
  ThrowawayService(const std::string& name, const std::string& path)
      : manager_(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {
    if (!manager_) return;
    service_ = ServiceHandle(::CreateServiceA(
        manager_.Get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path.c_str(),
        nullptr, nullptr, nullptr, nullptr, nullptr));
  }
  ~ThrowawayService() {
    if (service_) ::DeleteService(service_.Get());
  }
  ThrowawayService(const ThrowawayService&) = delete;
  ThrowawayService& operator=(const ThrowawayService&) = delete;
  bool Registered() const { return service_.IsValid(); }

  std::string Path() const {
    DWORD needed = 0;
    ::QueryServiceConfigA(service_.Get(), nullptr, 0, &needed);
    std::vector<char> buffer(needed + 1);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    if (!::QueryServiceConfigA(service_.Get(), config, needed, &needed)) return "unreadable";
    return config->lpBinaryPathName;
  }

 private:
  ServiceHandle manager_;
  ServiceHandle service_;
};

struct Registered {
  const char* path;
  const char* after;
};

// Only the unquoted path of the given program gets its quotes; a quoted
// path, or any other program's, stays as it was.
void QuotesOnlyTheUnquotedProgramPath(wintest::T& t) {
  const std::string program = "C:\\Program Files (x86)\\Vessik\\Vessik.exe";
  const Registered cases[] = {
      {"C:\\Program Files (x86)\\Vessik\\Vessik.exe",
       "\"C:\\Program Files (x86)\\Vessik\\Vessik.exe\""},
      {"c:\\program files (x86)\\vessik\\VESSIK.EXE",
       "\"C:\\Program Files (x86)\\Vessik\\Vessik.exe\""},
      {"\"C:\\Program Files (x86)\\Vessik\\Vessik.exe\"",
       "\"C:\\Program Files (x86)\\Vessik\\Vessik.exe\""},
      {"C:\\Other\\Vessik.exe", "C:\\Other\\Vessik.exe"},
  };
  for (const Registered& c : cases) {
    const ThrowawayService service("VessikQuoteTest", c.path);
    if (!service.Registered()) {
      t.Skip("no service can be registered here");
      return;
    }
    CHECK_EQ(QuoteServiceImagePath("VessikQuoteTest", program), "");
    CHECK_EQ(service.Path(), c.after);
  }
}

void MissingServiceFails(wintest::T& t) {
  const std::string problem = QuoteServiceImagePath("VessikNoSuchService", "C:\\x.exe");
  CHECK(problem.find("\"VessikNoSuchService\" could not be put in quotes (error 1060)") !=
        std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(
      argc, argv,
      {{"puts_the_given_file_in_place", PutsTheGivenFileInPlace},
       {"keeps_the_replaced_for_the_rollback", KeepsTheReplacedForTheRollback},
       {"folder_in_the_way_fails", FolderInTheWayFails},
       {"quotes_only_the_unquoted_program_path", QuotesOnlyTheUnquotedProgramPath},
       {"missing_service_fails", MissingServiceFails}});
}
