// Whose a running process is: a process that an entry's alive launch holds
// belongs to that entry, so it never keeps another entry for the same file
// from starting its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "watch_list.h"

namespace supervision {

// The entry other than `list.Items(self)` whose launch holds process `pid`,
// or nullptr. Only launches still kept count: the tick lets an ended one go
// before it asks.
const tRItem* HeldByAnotherEntry(tRList& list, std::size_t self, std::uint32_t pid);

}  // namespace supervision
