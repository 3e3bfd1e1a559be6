// The folder that holds a Windows path: a drive's root keeps its backslash,
// both separators count, and a bare name is in the current folder.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/base/parent_folder.h"

namespace {

TEST(ParentFolder, OfEveryKindOfPath) {
  struct Case {
    const char* path;
    const char* parent;
  };
  const Case cases[] = {
      {"c:\\Vessik\\Vessik.ini", "c:\\Vessik"},
      {"c:\\Vessik", "c:\\"},
      {"c:\\", "c:\\"},
      {"C:\\ProgramData\\Vessik\\launches", "C:\\ProgramData\\Vessik"},
      {"c:/Vessik/Vessik.ini", "c:/Vessik"},
      {"c:\\a b/c.exe", "c:\\a b"},
      {"\\\\server\\share\\x.exe", "\\\\server\\share"},
      {"\\\\server", "\\"},
      {"Vessik.ini", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::win32::ParentFolder(c.path), c.parent) << c.path;
}

}  // namespace
