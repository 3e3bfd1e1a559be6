// The folder a published file (the status, the metrics) is written in,
// opened step by step from "/" without following a link, each step judged
// as it is opened: it must be a folder of root or of a system account that
// nobody else may write, or a sticky folder of root (like /tmp) whose next
// entry is root's or a system account's (or, for the file itself, not there
// yet). A folder a login account owns or may write is refused: its owner
// could change what the file holds. The file is then written through the
// descriptor, so nothing swapped in after the check is followed.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/linux_trust_facts.h"
#include "platform/posix/base/scoped_fd.h"

namespace platform::posix {

struct PublishingFolder {
  ScopedFd fd;  // the file's folder, open for the *at calls; empty on a refusal
  // The step that is refused, why, and its fix; or an OS failure
  // (`failure`, with the path it concerns).
  std::optional<LinuxUntrustedStep> refused;
};

// `filePath` is absolute; its folder is resolved (links followed) first and
// the real path then opened as above. `firstLoginUid`: see login_accounts.h.
PublishingFolder OpenPublishingFolder(const std::string& filePath, uid_t firstLoginUid);

}  // namespace platform::posix
