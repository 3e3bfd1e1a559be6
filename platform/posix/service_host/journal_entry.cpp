// One journal entry through sd_journal_sendv, with libsystemd loaded for the
// call alone (sd_library.h says why); entries are rare.
#include <sys/stat.h>
#include <sys/uio.h>

#include <string>
#include <vector>

#include "platform/posix/base/sd_library.h"
#include "platform/posix/service_host/syslog_event_log.h"

namespace platform::posix {
namespace {

using SendV = int (*)(const struct iovec*, int);

// sd_journal_sendv reports success when journald's socket is missing (it
// drops the entry silently), so its presence is checked first.
bool JournalListens() {
  struct stat st {};
  return ::stat("/run/systemd/journal/socket", &st) == 0 && S_ISSOCK(st.st_mode);
}

// "NAME=value" for each field that has a value; a value holding a line feed
// is fine for sd_journal_sendv, which sends it in the binary form.
std::vector<std::string> FieldLines(const std::string& source, const std::string& text, const EventFields& fields) {
  std::vector<std::string> lines{"MESSAGE=" + text, "PRIORITY=3", "SYSLOG_FACILITY=3",
                                 "SYSLOG_IDENTIFIER=" + source};
  if (*fields.messageId != '\0') lines.push_back(std::string("MESSAGE_ID=") + fields.messageId);
  if (!fields.section.empty()) lines.push_back("VESSIK_SECTION=" + fields.section);
  if (!fields.program.empty()) lines.push_back("VESSIK_PROGRAM=" + fields.program);
  return lines;
}

}  // namespace

bool WriteJournalError(const std::string& source, const std::string& text, const EventFields& fields) {
  if (!JournalListens()) return false;
  const SdLibrary library;
  SendV send = nullptr;
  if (!library.Bind(send, "sd_journal_sendv")) return false;
  std::vector<std::string> lines = FieldLines(source, text, fields);
  std::vector<struct iovec> parts;
  for (std::string& line : lines) parts.push_back({line.data(), line.size()});
  return send(parts.data(), static_cast<int>(parts.size())) >= 0;
}

}  // namespace platform::posix
