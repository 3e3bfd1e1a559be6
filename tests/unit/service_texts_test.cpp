// Every sentence of the service's texts that both systems share, once, as
// the operator reads it.
#include <gtest/gtest.h>

#include <string>

#include "text_case.h"
#include "texts/service_texts.h"

namespace {

using platform::SavedForm;
using platform::TextFault;

// Holds the service's sentences to fixed wording. Each row of a table pairs the string that one
// function in texts builds from sample arguments with the literal it must equal, and a single loop
// compares them. The second test takes the trimming of system text on its own, since a sentence
// that embeds such text can close a bracket or add its own words straight after it. The first
// table shows the result in place: the text for error 1073 goes in with a full stop and a line
// break and comes out with neither.
TEST(ServiceTextsTest, ReadAsTheOperatorSeesThem) {
  // Several rows pin where a sentence changes shape. Code 0 drops the system text altogether, and
  // an empty system text drops its brackets: error 5 is followed directly by a full stop. Exit
  // code 1 prints in decimal but 0xC000013A in hexadecimal. A count of 1 left over reads "process,
  // which does not count", 4 reads "processes, which do not count", and 0 adds nothing. In
  // UnreadableText the last value, 7, is the line named in the sentence; the fault None gives an
  // empty string, so a caller can tell there is nothing to report.
  const TextCase cases[] = {
      {"error with system text", texts::Win32ErrorMessage(1073, "The specified service already exists.\r\n"),
       "Win32 Error.  Code: 1073.\nThe specified service already exists"},
      {"error without code", texts::Win32ErrorMessage(0, "anything"), "A Win32 API function failed"},
      {"action failed", texts::ServiceActionFailed("Vessik", "install", "Access denied"),
       "Service \"Vessik\" failed to install with error: \"Access denied\""},
      {"installed", texts::ServiceInstalled(), "Service installed successfully"},
      {"uninstalled", texts::ServiceUninstalled(), "Service uninstalled successfully"},
      {"failed on a step", texts::ServiceFailedOn("execute", texts::UnknownException()),
       "Service failed on execute: Unknown exception"},
      {"control character", texts::ExecutablePathHoldsControlCharacter("/opt/a\\nb/vessik"),
       "The program's path \"/opt/a\\nb/vessik\" holds a control character, which the service's registration "
       "cannot hold safely. Move the program to a folder whose path has none, and install it from there"},
      {"executable changeable", texts::ExecutableChangeableByUsers("C:\\V\\Vessik.exe", "WHY"),
       "The service runs \"C:\\V\\Vessik.exe\" with the highest rights, and ordinary users can change it: WHY"},
      {"program changeable", texts::ProgramChangeableByUsers("Kiosk", "WHY"),
       "The program of [Kiosk] can be changed by ordinary users: WHY"},
      {"launch failed", texts::LaunchFailed("Kiosk", 2, "The system cannot find the file specified.\r\n", "k.exe -f"),
       "The program of [Kiosk] could not be started: error 2 (The system cannot find the file specified). "
       "Command line: k.exe -f"},
      {"launch failed, no system text", texts::LaunchFailed("Kiosk", 5, "", "k.exe"),
       "The program of [Kiosk] could not be started: error 5. Command line: k.exe"},
      {"ended at once", texts::LaunchEndedAtOnce("Kiosk", {platform::LaunchEnd::How::Exited, 1, 0}, "k.sh"),
       "The program of [Kiosk] ended before a check saw it running (exit code 1); it is started again after five "
       "more missing checks. Command line: k.sh"},
      {"ended how: not known", texts::HowLaunchEnded({platform::LaunchEnd::How::Unknown, 0, 0}),
       "how it ended is not known"},
      {"ended how: Windows status", texts::HowLaunchEnded({platform::LaunchEnd::How::Exited, 0xC000013A, 1}),
       "exit code 0xC000013A, leaving 1 process, which does not count"},
      {"ended how: signal", texts::HowLaunchEnded({platform::LaunchEnd::How::Signalled, 9, 4}),
       "signal 9, leaving 4 processes, which do not count"},
      {"status file", texts::StatusFileNotWritten("WHY"), "The status file is not written: WHY"},
      {"metrics folder", texts::MetricsFolderChangeableByUsers("/srv/m.prom", "WHY"),
       "The metrics file \"/srv/m.prom\" is not written: its folder can be changed by ordinary users: WHY"},
      {"metrics file not the service's", texts::MetricsFileNotTheServices("/etc/passwd"),
       "The metrics file \"/etc/passwd\" is not written: something the service did not write is there (it is not "
       "a file that begins as the service's metrics do), and it is never replaced. Name a new file, or remove what "
       "is there if it is not needed"},
      {"file not written", texts::FileNotWritten("/run/vessik/status.json", "WHY"),
       "\"/run/vessik/status.json\" could not be written: WHY"},
      {"text read part way", texts::UnreadableText({TextFault::NotReadToEnd, SavedForm::Utf16, "UTF-8"}),
       "it is saved as UTF-16 (\"Unicode\") and could not be read to its end"},
      {"text too large", texts::UnreadableText({TextFault::TooLarge, SavedForm::Utf8, "ANSI (code page 1252)"}),
       "it is saved as UTF-8 and is larger than 1 MiB, so it is read as empty. Save it as ANSI (code page 1252)"},
      {"half a character", texts::UnreadableText({TextFault::HalfCharacter, SavedForm::Utf16, "UTF-8"}),
       "it is saved as UTF-16 (\"Unicode\") and ends in half a character, so it is read as empty. Save it again "
       "as UTF-8"},
      {"characters missing, UTF-16",
       texts::UnreadableText({TextFault::MissingCharacters, SavedForm::Utf16, "ANSI (code page 1252)"}),
       "it is saved as UTF-16 (\"Unicode\") and holds characters that ANSI (code page 1252) does not have, so it "
       "is read as empty. Replace those characters and save it as ANSI (code page 1252)"},
      {"characters missing, UTF-8",
       texts::UnreadableText({TextFault::MissingCharacters, SavedForm::Utf8, "ANSI (code page 932)"}),
       "it is saved as UTF-8 and holds characters that ANSI (code page 932) does not have (or bytes that are not "
       "UTF-8), so it is read as empty. Replace those characters and save it as ANSI (code page 932)"},
      {"UTF-16 big endian, half a character",
       texts::UnreadableText({TextFault::HalfCharacter, SavedForm::Utf16BigEndian, "UTF-8"}),
       "it is saved as UTF-16 big endian (\"Unicode big endian\") and ends in half a character, so it is read as "
       "empty. Save it again as UTF-8"},
      {"a mark further in", texts::UnreadableText({TextFault::MarkInside, SavedForm::Unmarked, "UTF-8", 7}),
       "it holds a byte-order mark on line 7, which would hide what that line says, so it is read as empty. Delete "
       "that line, type it again and save the file"},
      {"UTF-16 without its mark",
       texts::UnreadableText({TextFault::UnmarkedUtf16, SavedForm::Unmarked, "ANSI (code page 1252)"}),
       "it holds NUL bytes, as UTF-16 saved without its byte-order mark does, so it is read as empty. Save it as "
       "ANSI (code page 1252)"},
      {"no fault", texts::UnreadableText({TextFault::None, SavedForm::Utf16, "UTF-8"}), ""},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports each row that differs; the name says
  // which, as several rows begin with the same words.
  for (const TextCase& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

// The OS's words end in a full stop and, on Windows, a line break; a
// sentence goes on after them.
TEST(ServiceTextsTest, SystemTextLosesItsEnding) {
  // Blanks, tabs, line breaks and full stops come off the end in any mix, not just one full stop
  // and one line break: tab, LF, CR, blank, full stop, blank and full stop go in turn until the d
  // of "denied" ends it.
  EXPECT_EQ(texts::TrimSystemText("Access denied. . \r\n\t"), "Access denied");
  // A text made of nothing but ending characters has no character to stop at and must come out
  // empty.
  EXPECT_EQ(texts::TrimSystemText("...\r\n"), "");
  // Only the end is trimmed: the k is kept, so the full stop and the blank before it stay.
  EXPECT_EQ(texts::TrimSystemText("v1.2 ok"), "v1.2 ok");
}

}  // namespace
