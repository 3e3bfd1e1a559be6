// How a configuration file's text is encoded, told by its first bytes: UTF-16
// with its mark (Notepad's "Unicode", little or big endian) is converted to
// the text the service works in, UTF-8 with its mark has the mark skipped
// (and is converted too where the service works in another encoding), and
// anything else is read byte for byte. A text that would be misread is not
// read at all: a byte-order mark after the start would hide the line it is
// on, and a file whose first bytes have a NUL in every other place is UTF-16
// saved without its mark, which read byte for byte would show no section.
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

// The forms a file is saved in: with a mark (converted), or without one.
enum class SavedForm { Utf16, Utf8, Utf16BigEndian, Unmarked };

// Why a file's text could not be read; it then reads as empty.
enum class TextFault {
  None,
  NotReadToEnd,       // reading failed part way
  TooLarge,           // more than kMaxConvertedProfileBytes to convert
  HalfCharacter,      // UTF-16 with an odd number of bytes
  MissingCharacters,  // characters the service's encoding does not have (or,
                      // saved as UTF-8, bytes that are not UTF-8)
  MarkInside,         // a byte-order mark after the start
  UnmarkedUtf16,      // no mark, but NULs near the start as in UTF-16
};

// Why a file's text could not be read, as the operator needs it to fix it.
struct UnreadableTextFacts {
  TextFault fault = TextFault::None;
  // The form the file is saved in, and the name of the service's encoding,
  // which the operator should save it in.
  SavedForm form = SavedForm::Utf16;
  std::string encodingName;
  // MarkInside: the line the mark is on, counted from 1.
  std::int64_t line = 0;
};

struct ProfileText {
  // The text to read; null reads as an empty file.
  std::unique_ptr<ByteSource> source;
  UnreadableTextFacts unreadable;
};

// Bytes at the start that are looked at for UTF-16 without its mark.
inline constexpr std::int64_t kUnmarkedUtf16Window = 4096;

// A file to convert is read whole and converted once (at most
// kMaxConvertedProfileBytes of it); other files are read where they lie.
inline constexpr std::int64_t kMaxConvertedProfileBytes = 1024 * 1024;

// `file` (null: an empty file) as its mark says.
ProfileText DecodeProfileText(std::unique_ptr<ByteSource> file, const NarrowEncoding& encoding);

// UTF-16 to UTF-8; nullopt for a surrogate without its partner.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

}  // namespace platform
