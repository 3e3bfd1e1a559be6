// How a configuration file's text is encoded, told by its first bytes as the
// Windows profile functions tell it: UTF-16 little endian with its mark
// (Notepad's "Unicode") is converted to the text the service works in, UTF-8
// with its mark has the mark skipped (and is converted too where the service
// works in another encoding), and anything else is read byte for byte.
// OS-free: each platform supplies the conversions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line_reader.h"

namespace platform {

// UTF-16 text in the service's own encoding, or nullopt when some character
// has no exact equivalent there (nothing is replaced or approximated).
using WideToNarrow = std::function<std::optional<std::string>(std::u16string_view)>;

// UTF-8 text in the service's own encoding, or nullopt when it is not UTF-8
// or some character has no exact equivalent there.
using Utf8ToNarrow = std::function<std::optional<std::string>(std::string_view)>;

// The service's encoding: the conversions and its name for the operator
// ("UTF-8", "ANSI (code page 1252)").
struct NarrowEncoding {
  WideToNarrow convert;
  std::string name;
  // Unset where the service works in UTF-8: the text after the mark is read
  // as it stands.
  Utf8ToNarrow convertUtf8;
};

struct ProfileText {
  // The text to read; null reads as an empty file.
  std::unique_ptr<ByteSource> source;
  // Why the file's text could not be read (it then reads as empty); empty
  // when it could.
  std::string problem;
};

// A file to convert is read whole and converted once (at most
// kMaxConvertedProfileBytes of it); other files are read where they lie.
inline constexpr std::int64_t kMaxConvertedProfileBytes = 1024 * 1024;

// `file` (null: an empty file) as its mark says. The problem names
// `encoding` and how to save the file so that it can be read.
ProfileText DecodeProfileText(std::unique_ptr<ByteSource> file, const NarrowEncoding& encoding);

// UTF-16 to UTF-8; nullopt for a surrogate without its partner.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

}  // namespace platform
