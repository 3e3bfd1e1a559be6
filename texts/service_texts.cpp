/*
 * Words the messages about the service itself, its programs, its status and metrics files, and
 * text files it cannot read. Callers pass the facts and get a string back; nothing is logged or
 * kept here. Text from the system passes through TrimSystemText where it has to fit into a
 * sentence, HowLaunchEnded serves both messages about launches that ended, and UnreadableText
 * gives a clause that ConfigurationTextIgnored puts after its own opening.
 */
#include "texts/service_texts.h"

namespace texts {

using platform::FileAction;

// Takes blanks, line ends and full stops off the end only, so that the text can be followed by
// punctuation: "Access is denied.\r\n" becomes "Access is denied". Text made of nothing else comes
// back empty.
std::string TrimSystemText(const std::string& text) {
  const std::string::size_type end = text.find_last_not_of(" \t\r\n.");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string Win32ErrorMessage(std::uint32_t code, const std::string& systemText) {
  // Zero is no error code, so the system's text for it, which would speak of success, is left out.
  if (code == 0) return "A Win32 API function failed";
  return "Win32 Error.  Code: " + std::to_string(code) + ".\n" + TrimSystemText(systemText);
}

// `verb` follows "failed to" and so must be an infinitive such as "start"; `message` goes between
// the quotes unchanged, line breaks included.
std::string ServiceActionFailed(const std::string& displayName, const std::string& verb,
                                const std::string& message) {
  return "Service \"" + displayName + "\" failed to " + verb + " with error: \"" + message + "\"";
}

std::string ServiceInstalled() { return "Service installed successfully"; }

std::string ServiceUninstalled() { return "Service uninstalled successfully"; }

std::string ServiceFailedOn(const std::string& step, const std::string& message) {
  return "Service failed on " + step + ": " + message;
}

std::string UnknownException() { return "Unknown exception"; }

// The path must arrive already escaped: nothing is escaped here, and a raw control character would
// end up in the message.
std::string ExecutablePathHoldsControlCharacter(const std::string& escapedPath) {
  return "The program's path \"" + escapedPath + "\" holds a control character, which the "
         "service's registration cannot hold safely. Move the program to a folder whose path has "
         "none, and install it from there";
}

std::string ExecutableChangeableByUsers(const std::string& executable, const std::string& why) {
  return "The service runs \"" + executable + "\" with the highest rights, and ordinary users can change it: " +
         why;
}

std::string ProgramChangeableByUsers(const std::string& entryName, const std::string& why) {
  return "The program of [" + entryName + "] can be changed by ordinary users: " + why;
}

std::string LaunchFailed(const std::string& entryName, std::uint32_t osError, const std::string& osErrorText,
                         const std::string& commandLine) {
  // Trimmed before the test for emptiness, so a text of mere line ends leaves no empty
  // parentheses: error 2 then reads "error 2. Command line: ...".
  const std::string why = TrimSystemText(osErrorText);
  return "The program of [" + entryName + "] could not be started: error " + std::to_string(osError) +
         (why.empty() ? "" : " (" + why + ")") + ". Command line: " + commandLine;
}

std::string HowLaunchEnded(const platform::LaunchEnd& end) {
  // Stays as it is for an end that is neither a signal nor an exit.
  std::string how = "how it ended is not known";
  if (end.how == platform::LaunchEnd::How::Signalled) {
    how = "signal " + std::to_string(end.code);
  } else if (end.how == platform::LaunchEnd::How::Exited && end.code > 0xFFFF) {
    // Codes above 0xFFFF are shown in hexadecimal, the form in which Windows status codes are
    // usually given: 3221225477 becomes 0xC0000005. Smaller ones stay decimal.
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    // Takes four bits at a time from the top, giving eight digits with leading zeros: 65536
    // becomes 00010000. `shift` has to be signed, or the loop's condition would hold for ever.
    for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(end.code >> shift) & 0xF];
    how = "exit code 0x" + hex;
  } else if (end.how == platform::LaunchEnd::How::Exited) {
    how = "exit code " + std::to_string(end.code);
  }
  // Processes left behind are added to whichever ending was chosen above, also to an unknown one:
  // "exit code 0, leaving 2 processes, which do not count".
  if (end.leftBehind == 0) return how;
  if (end.leftBehind == 1) return how + ", leaving 1 process, which does not count";
  return how + ", leaving " + std::to_string(end.leftBehind) + " processes, which do not count";
}

// The five checks are written into the text, not passed in, so the wording must follow if the rule
// for starting again changes.
std::string LaunchEndedAtOnce(const std::string& entryName, const platform::LaunchEnd& end,
                              const std::string& commandLine) {
  return "The program of [" + entryName + "] ended before a check saw it running (" + HowLaunchEnded(end) +
         "); it is started again after five more missing checks. Command line: " + commandLine;
}

// Without a known last end the parentheses are left out altogether. The minute is fixed in the
// text, while the number of launches comes from the caller.
std::string ProgramFailing(const std::string& entryName, std::uint32_t launches,
                           const std::optional<platform::LaunchEnd>& lastEnd, const std::string& commandLine) {
  return "The program of [" + entryName + "] is failing: its last " + std::to_string(launches) +
         " launches each ended within a minute of starting" +
         (lastEnd ? " (the last: " + HowLaunchEnded(*lastEnd) + ")" : std::string()) +
         ". Command line: " + commandLine;
}

// The caller does not say which of the two ended the failing, so the text names both.
std::string ProgramNoLongerFailing(const std::string& entryName, const std::string& commandLine) {
  return "The program of [" + entryName + "] is no longer failing: a launch has lasted or it runs again. "
         "Command line: " + commandLine;
}

std::string ProgramNotResponding(const std::string& entryName, std::uint32_t hangSeconds) {
  return "The program of [" + entryName + "] did not respond for " + std::to_string(hangSeconds) +
         " seconds and was ended.";
}

std::string StatusFileNotWritten(const std::string& problem) { return "The status file is not written: " + problem; }

// `serviceFile` is one of the service's files, named to show which folder is meant; the message
// ends without a full stop, as its neighbours about the metrics file do.
std::string MetricsFileAmongServiceFiles(const std::string& metricsPath, const std::string& serviceFile) {
  return "The metrics file \"" + metricsPath + "\" is not written: it would lie in the folder of \"" + serviceFile +
         "\", among the service's own files, where writing it could replace one of them. Name a file in the folder "
         "the exporter's textfile collector reads";
}

std::string MetricsFileNotTheServices(const std::string& metricsPath) {
  return "The metrics file \"" + metricsPath + "\" is not written: something the service did not write is there "
         "(it is not a file that begins as the service's metrics do), and it is never replaced. Name a new file, or "
         "remove what is there if it is not needed";
}

std::string MetricsFolderChangeableByUsers(const std::string& metricsPath, const std::string& why) {
  return "The metrics file \"" + metricsPath + "\" is not written: its folder can be changed by ordinary users: " +
         why;
}

std::string FileNotWritten(const std::string& path, const std::string& problem) {
  return "\"" + path + "\" could not be written: " + problem;
}

std::string PublishedFileFailed(FileAction action, const std::string& path, const std::string& osError) {
  // Used for an action that has no case below, so the sentence stays whole.
  const char* done = "changed";
  switch (action) {
    case FileAction::Created: done = "created"; break;
    case FileAction::Examined: done = "examined"; break;
    case FileAction::Resolved: done = "resolved"; break;
    case FileAction::Written: done = "written"; break;
    case FileAction::RenamedOver: done = "renamed over"; break;
    case FileAction::MovedOver: done = "moved over"; break;
  }
  return "\"" + path + "\" could not be " + done + " (" + osError + ")";
}

std::string ErrorNumber(std::uint32_t error) { return "error " + std::to_string(error); }

std::string PublishedPathNotFull(const std::string& path) { return "\"" + path + "\" is not a full path"; }

namespace {

// An unmarked file leaves the switch and shares the last return with values that have no case.
std::string SavedAs(platform::SavedForm form) {
  switch (form) {
    case platform::SavedForm::Utf16: return "UTF-16 (\"Unicode\")";
    case platform::SavedForm::Utf16BigEndian: return "UTF-16 big endian (\"Unicode big endian\")";
    case platform::SavedForm::Utf8: return "UTF-8";
    case platform::SavedForm::Unmarked: break;
  }
  return "text without a byte-order mark";
}

}  // namespace

// Begins in lower case because it continues a sentence, and is empty when there is no fault.
// Faults of conversion name the form the file was saved in; those found by a stray mark or NUL
// bytes say what was found instead.
std::string UnreadableText(const platform::UnreadableTextFacts& text) {
  const std::string& encodingName = text.encodingName;
  const std::string saved = "it is saved as " + SavedAs(text.form);
  // `why` continues "it is saved as ... and", so it starts with a verb; `fix` is a sentence of its
  // own whose full stop is left to whoever uses the result.
  const auto unconvertible = [&](const std::string& why, const std::string& fix) {
    return saved + " and " + why + ", so it is read as empty. " + fix;
  };
  // Prepared for MissingCharacters alone. The addition is made for UTF-8 only, where invalid bytes
  // are another possible cause.
  const std::string missing = "holds characters that " + encodingName + " does not have" +
                              (text.form == platform::SavedForm::Utf8 ? " (or bytes that are not UTF-8)" : "");
  switch (text.fault) {
    case platform::TextFault::None: return std::string();
    case platform::TextFault::NotReadToEnd: return saved + " and could not be read to its end";
    // The limit is divided as whole numbers, so one that is not a multiple of 1 MiB would be shown
    // rounded down.
    case platform::TextFault::TooLarge:
      return unconvertible("is larger than " + std::to_string(platform::kMaxConvertedProfileBytes / (1024 * 1024)) +
                               " MiB",
                           "Save it as " + encodingName);
    case platform::TextFault::HalfCharacter:
      return unconvertible("ends in half a character", "Save it again as " + encodingName);
    case platform::TextFault::MissingCharacters:
      return unconvertible(missing, "Replace those characters and save it as " + encodingName);
    case platform::TextFault::MarkInside:
      return "it holds a byte-order mark on line " + std::to_string(text.line) +
             ", which would hide what that line says, so it is read as empty. Delete that line, type it again "
             "and save the file";
    // In UTF-16 a plain Latin letter takes two bytes, one of them zero: "A" is 41 00 in little
    // endian. That is why NUL bytes point to this encoding.
    case platform::TextFault::UnmarkedUtf16:
      return "it holds NUL bytes, as UTF-16 saved without its byte-order mark does, so it is read as empty. "
             "Save it as " +
             encodingName;
  }
  return std::string();
}

// The system's own full stop is trimmed and one is added, so the sentence ends in exactly one
// whether or not the system's text had it.
std::string CandidateNotOpened(const std::string& path, const std::string& systemText) {
  return path + " cannot be opened: " + TrimSystemText(systemText) + ".";
}

std::string CandidateNotAFile(const std::string& path) { return path + " is not a file."; }

}  // namespace texts
