// Name keys agree with CompareStringA: equal keys exactly for the names the
// locale comparison calls equal apart from letter case.
#include "platform/win32/base/system_ansi_code_page.h"

#include <windows.h>

#include <string>

#include "check.h"
#include "support.h"

namespace {

struct Pair {
  const char* a;
  const char* b;
  bool equal;  // what CompareStringA is expected to say
};

// Names in the ANSI code page 1252: \xC9 is E acute, \xE9 e acute, \xAD a
// soft hyphen (which the comparison ignores), \xDF sharp s.
const Pair kPairs[] = {
    {"C:\\Apps\\panel.exe", "c:\\apps\\PANEL.EXE", true},
    {"C:\\Apps\\panel.exe", "C:\\Apps\\panel.exe", true},
    {"C:\\Apps\\panel.exe", "C:\\Apps\\panel.ex", false},
    {"C:\\Apps\\panel.exe", "C:\\Apps\\pane1.exe", false},
    {"C:\\Apps\\panel.exe", "C:/Apps/panel.exe", false},
    {"notepad.exe", "NOTEPAD.EXE", true},
    {"a", "b", false},
    {"", "", true},
    {"", "a", false},
    {"\xC9", "\xE9", true},
    {"\xC9", "E", false},
    {"C:\\Caf\xE9\\app.exe", "c:\\CAF\xC9\\APP.EXE", true},
    {"C:\\Cafe\\app.exe", "C:\\Caf\xE9\\app.exe", false},
    {"co-op", "coop", false},
    {"a'b", "ab", false},
    {"", "\xAD", true},
    {"ab",
     "a\xAD"
     "b",
     true},
    {"\xDF", "ss", true},
};

const platform::win32::WinAnsiCodePage kCodePage;

bool LocaleEqual(const std::string& a, const std::string& b) { return wintest::SameText(a, b); }

void KeysAgreeWithCompareString(wintest::T& t) {
  for (const Pair& p : kPairs) {
    const std::string a = p.a;
    const std::string b = p.b;
    const bool keysEqual = kCodePage.NameKey(a) == kCodePage.NameKey(b);
    std::printf("  \"%s\" vs \"%s\": keys %s, CompareStringA %s\n", p.a, p.b,
                keysEqual ? "equal" : "differ", LocaleEqual(a, b) ? "equal" : "differs");
    CHECK_EQ(keysEqual, LocaleEqual(a, b));
    CHECK_EQ(LocaleEqual(a, b), p.equal);
  }
}

// A key is never empty, so no failed mapping can pass for a real key.
void KeysAreNeverEmpty(wintest::T& t) {
  for (const Pair& p : kPairs) {
    CHECK(!kCodePage.NameKey(p.a).empty());
    CHECK(!kCodePage.NameKey(p.b).empty());
  }
}

}  // namespace

int main(int argc, char** argv) {
  return wintest::RunCases(argc, argv,
                           {{"keys_agree_with_compare_string", KeysAgreeWithCompareString},
                            {"keys_are_never_empty", KeysAreNeverEmpty}});
}
