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

namespace texts {

// ---- The service and its programs (both systems) ----

// ---- The Linux bindings ----

// ---- The Windows bindings ----

}  // namespace texts
