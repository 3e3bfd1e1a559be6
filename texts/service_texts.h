// Every sentence the service writes for its operator: event-log and journal
// entries, the problems it puts in its status, and the fixes it proposes.
// Callers pass facts (the path, what failed, who can change it, the OS's own
// words for an error); the words are here, so that a message reads the same
// wherever it is raised and is changed in one place. The check program shows
// several of them too: they are the service's own.
//
// OS-free. The texts of one system's bindings are in their own section, and
// are built on both systems so that one test reads them all.
#pragma once

#include <cstdint>
#include <string>

#include "platform/profile_text.h"

namespace texts {

// ---- The service and its programs (both systems) ----

// The OS's own words for an error, with the trailing blanks, line breaks
// and full stops it ends in removed, so that a sentence can go on after it.
std::string TrimSystemText(const std::string& text);

// An OS error as the install and uninstall dialogs show it: "Win32 Error.
// Code: <code>." a line feed and the trimmed system text; "A Win32 API
// function failed" when the system reports no code.
std::string Win32ErrorMessage(std::uint32_t code, const std::string& systemText);

// The dialog after a failed /INSTALL or /UNINSTALL (`verb`: "install" or
// "uninstall"), and those after a successful one.
std::string ServiceActionFailed(const std::string& displayName, const std::string& verb,
                                const std::string& message);
std::string ServiceInstalled();
std::string ServiceUninstalled();

// The event-log entry when the service's own code throws while it starts,
// runs, or handles a control request (`step`: "start", "execute", or the
// request's name); `message` is the exception's, or UnknownException().
std::string ServiceFailedOn(const std::string& step, const std::string& message);
std::string UnknownException();

// The install refused: the service's own path holds a control character
// (`escapedPath` shows it escaped), which its registration cannot hold.
std::string ExecutablePathHoldsControlCharacter(const std::string& escapedPath);

// After an install: ordinary users can change the service's executable;
// `why` says who and how, and the fix.
std::string ExecutableChangeableByUsers(const std::string& executable, const std::string& why);

// The program an entry starts can be changed by ordinary users.
std::string ProgramChangeableByUsers(const std::string& entryName, const std::string& why);

// A launch that the system refused: its error, the OS's words for it, and
// the entry's command line.
std::string LaunchFailed(const std::string& entryName, std::uint32_t osError, const std::string& osErrorText,
                         const std::string& commandLine);

// The status and metrics files: the status folder could not be prepared; the
// metrics file's folder can be changed by ordinary users; a file could not
// be replaced.
std::string StatusFileNotWritten(const std::string& problem);
std::string MetricsFolderChangeableByUsers(const std::string& metricsPath, const std::string& why);
std::string FileNotWritten(const std::string& path, const std::string& problem);

// Why a configuration file's text cannot be read (it is then read as
// empty), and how to save it; empty for TextFault::None.
std::string UnreadableText(platform::TextFault fault, platform::SavedForm form, const std::string& encodingName);

// ---- The Linux bindings ----

// ---- The Windows bindings ----

}  // namespace texts
