// Hostile configuration files through the Linux INI reader and the watch
// list loader: each loads what the rules give, the loaded list still goes
// through supervision ticks, and the peak resident memory of the whole stays
// within a fixed bound however big the file is.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_console.h"
#include "fakes/fake_process_table.h"
#include "fakes/fake_program_files.h"
#include "platform/posix/profile/ini_file.h"
#include "posix/posix_test_support.h"
#include "posix/resource_usage.h"
#include "supervision/supervision_tick.h"
#include "supervision/watch_list.h"

namespace {

using platform::posix::IniFile;
using posix_test::TempDir;

// Far above what streaming the file needs (well under 1 MiB), far below what
// holding the 50 MB file in memory would take.
constexpr std::size_t kMemoryBoundKiB = 16 * 1024;
constexpr std::uint16_t kDefaultTicks = 15;

// The fixtures are written in pieces so that the test itself never holds a
// big file in memory and the peak it measures is the loader's.
void Repeat(std::ostream& out, const std::string& piece, std::size_t bytes) {
  for (std::size_t written = 0; written < bytes; written += piece.size()) out << piece;
}

void FiftyMegabytes(std::ostream& out) {
  out << "[OPTIONS]\nStartDelay=12\n[Panel]\nexe=/opt/panel\n[Junk]\n";
  Repeat(out, "key=" + std::string(1000, 'x') + "\n", 50u << 20);
}

std::string ProgramName(int i) { return "Program" + std::to_string(i); }

void HundredThousandSections(std::ostream& out) {
  for (int i = 0; i < 100000; ++i) out << '[' << ProgramName(i) << "]\nexe=/bin/p" << i << '\n';
  out << "[OPTIONS]\nStartDelay=16\n";  // past the list, still read
}

void MegabyteLines(std::ostream& out) {
  out << "[OPTIONS]\nStartDelay=4\njunk=";
  Repeat(out, std::string(4096, 'j'), 1u << 20);
  out << "\n[Panel]\nexe=";
  Repeat(out, std::string(4096, 'p'), 1u << 20);
  out << "\n[Tray]\n";
}

void BinaryGarbage(std::ostream& out) {
  std::uint32_t state = 12345;
  for (int i = 0; i < (4 << 20); ++i) {
    state = state * 1103515245u + 12345u;
    out << static_cast<char>(state >> 24);
  }
  out << "\n[OPTIONS]\nStartDelay=24\n";
}

// The command lines the rules give: what fits of the section list, in order.
std::vector<std::string> ListedPrograms() {
  std::vector<std::string> commandLines;
  std::size_t used = 1;
  for (int i = 0; (used += ProgramName(i).size() + 1) <= platform::kSectionListBytes; ++i) {
    commandLines.push_back("/bin/p" + std::to_string(i));
  }
  return commandLines;
}

// How the configuration path is made unusable, or filled.
enum class Place { File, Folder, Fifo, Unreadable, Missing };

struct BadConfigCase {
  const char* name;
  Place place;
  void (*write)(std::ostream&);
  std::uint16_t delayTicks;
  // The entries' command lines; empty with `anyEntries` for garbage, where
  // only the limits can be checked.
  std::vector<std::string> commandLines;
  bool anyEntries = false;
};

// Makes the file unreadable for the calling thread even when it runs as root:
// a nonzero filesystem uid drops root's right to read any file.
class ReadAsNobody {
 public:
  ReadAsNobody() : previous_(::setfsuid(posix_test::LaunchUid())) {}
  ~ReadAsNobody() { ::setfsuid(static_cast<uid_t>(previous_)); }
  ReadAsNobody(const ReadAsNobody&) = delete;
  ReadAsNobody& operator=(const ReadAsNobody&) = delete;

 private:
  int previous_;
};

std::string Prepare(const TempDir& dir, const BadConfigCase& c) {
  const std::string path = dir.File("Vessik.ini");
  switch (c.place) {
    case Place::File: {
      std::ofstream out(path, std::ios::binary);
      c.write(out);
      break;
    }
    case Place::Folder: ::mkdir(path.c_str(), 0755); break;
    case Place::Fifo: ::mkfifo(path.c_str(), 0644); break;  // must not block the reader
    case Place::Unreadable: dir.Write("Vessik.ini", "[OPTIONS]\nStartDelay=8\n[P]\nexe=/x\n", 0); break;
    case Place::Missing: break;
  }
  return path;
}

const supervision::PosixCommandLineRules kRules;

struct Loaded {
  std::unique_ptr<supervision::tRList> list;
  std::uint16_t delayTicks = 0;
};

Loaded Load(const std::string& path, Place place) {
  Loaded loaded;
  std::unique_ptr<platform::ProfileReader> ini;
  if (place == Place::Unreadable) {
    ReadAsNobody nobody;
    ini = posix_test::OpenIniFile(path);
  } else {
    ini = posix_test::OpenIniFile(path);
  }
  supervision::LoadWatchList(*ini, kRules, loaded.list, loaded.delayTicks);
  return loaded;
}

// Six supervision ticks with nothing running launch every entry once.
void SuperviseSixTicks(supervision::tRList& list) {
  fakes::FakeProcessTable table;
  fakes::FakeConsole console;
  fakes::FakeProgramFiles files;
  supervision::TickBindings os{table, console, files, kRules};
  std::uint16_t countdown = 0;
  for (int tick = 0; tick < 6; ++tick) supervision::SupervisionTick(countdown, list, os);
  EXPECT_EQ(console.launches.size(), list.Count());
  EXPECT_EQ(table.snapshotsTaken, list.Count() == 0 ? 0 : 6);
  EXPECT_EQ(console.openTokens, 0);
}

void CheckEntries(const supervision::tRList& list, const BadConfigCase& c) {
  if (c.anyEntries) {
    EXPECT_LE(list.Count(), platform::kSectionListBytes / 2);
    for (std::size_t i = 0; i < list.Count(); ++i) {
      EXPECT_LE(list.Items(i).CommandLine.size(), platform::kMaxValueChars);
    }
    return;
  }
  ASSERT_EQ(list.Count(), c.commandLines.size());
  for (std::size_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Items(i).CommandLine, c.commandLines[i]) << "entry " << i;
  }
}

class BadConfigTest : public testing::TestWithParam<BadConfigCase> {};

TEST_P(BadConfigTest, LoadsWhatTheRulesGiveWithinBoundedMemory) {
  const BadConfigCase& c = GetParam();
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);  // so that the unreadable case fails on the file itself
  const std::string path = Prepare(dir, c);
  const bool measured = posix_test::kResidentMemoryIsMeaningful && posix_test::ResetPeakResident();
  const std::size_t baseline = posix_test::ResidentKiB();
  {
    Loaded loaded = Load(path, c.place);
    EXPECT_EQ(loaded.delayTicks, c.delayTicks);
    CheckEntries(*loaded.list, c);
    SuperviseSixTicks(*loaded.list);
  }
  if (!measured) {
    std::cout << "peak memory not measured: the sanitizer's quarantine or the kernel prevents it\n";
    return;
  }
  EXPECT_LT(posix_test::PeakResidentKiB(), baseline + kMemoryBoundKiB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadConfigTest,
    testing::Values(
        BadConfigCase{"FiftyMegabyteFile", Place::File, &FiftyMegabytes, 3, {"/opt/panel", ""}},
        BadConfigCase{"HundredThousandSections", Place::File, &HundredThousandSections, 4,
                      ListedPrograms()},
        BadConfigCase{"MegabyteLines", Place::File, &MegabyteLines, 1,
                      {std::string(platform::kMaxValueChars, 'p'), ""}},
        BadConfigCase{"BinaryGarbage", Place::File, &BinaryGarbage, 6, {}, true},
        BadConfigCase{"FolderInsteadOfFile", Place::Folder, nullptr, kDefaultTicks, {}},
        BadConfigCase{"FifoInsteadOfFile", Place::Fifo, nullptr, kDefaultTicks, {}},
        BadConfigCase{"UnreadableFile", Place::Unreadable, nullptr, kDefaultTicks, {}},
        BadConfigCase{"MissingFile", Place::Missing, nullptr, kDefaultTicks, {}}),
    [](const testing::TestParamInfo<BadConfigCase>& c) { return std::string(c.param.name); });

}  // namespace
