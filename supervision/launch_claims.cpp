/*
 * Searches the list in order and returns the first match, skipping `self` and entries that have no
 * launch.
 */
#include "launch_claims.h"

namespace supervision {

const tRItem* HeldByAnotherEntry(tRList& list, std::size_t self, std::uint32_t pid) {
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const tRItem& entry = list.Items(i);
    if (i != self && entry.Launched && entry.Launched->Holds(pid)) return &entry;
  }
  return nullptr;
}

}  // namespace supervision
