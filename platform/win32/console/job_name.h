// The name of a watch entry's job object: one per entry, never shared by two
// entry names.
#pragma once

#include <string>

namespace platform::win32 {

// "SVessik-" and the entry name encoded exactly: '%', '\' (which object
// names cannot hold) and every byte outside printable ASCII become "%XX", so
// two different entry names never give one name, whatever the code page
// makes of their bytes. A name longer than an object name may be keeps its
// first part and ends in "%~" and a 64-bit digest of the whole entry name,
// a form no shorter name takes.
std::string JobName(const std::string& entryName);

}  // namespace platform::win32
