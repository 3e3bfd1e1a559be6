/*
 * Turns the bytes of a configuration file into a source the INI reader can read, choosing the
 * route by the first two or three bytes. UTF-16 is read whole, assembled into code units, checked
 * and converted into text held in memory; marked UTF-8 goes the same way only where a conversion
 * is supplied. Other text is scanned once and then handed on in place, shifted past its mark if it
 * has one. A refusal gives a null source with the facts of the fault.
 */
#include "platform/profile_text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {
namespace {

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16LeMark[] = {0xFF, 0xFE};
constexpr unsigned char kUtf16BeMark[] = {0xFE, 0xFF};
constexpr std::string_view kUtf8MarkText = "\xEF\xBB\xBF";
constexpr char16_t kWideMark = 0xFEFF;

// The file seen from `skip` bytes on.
class SkippingSource final : public ByteSource {
 public:
  SkippingSource(std::unique_ptr<ByteSource> file, std::int64_t skip)
      : file_(std::move(file)), skip_(skip) {}
  // Offsets count from the end of the mark: with a skip of 3, offset 0 reads byte 3 of the file.
  std::int64_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) override {
    return file_->ReadAt(offset + skip_, buffer, size);
  }

 private:
  std::unique_ptr<ByteSource> file_;
  std::int64_t skip_;
};

// Owns the converted text, so the file it came from can be closed.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string text) : text_(std::move(text)) {}
  std::int64_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) override {
    // The negative check must come first, as the cast below would turn -1 into a huge offset and
    // report the end instead of a failure.
    if (offset < 0) return -1;
    if (static_cast<std::uint64_t>(offset) >= text_.size()) return 0;
    const std::size_t from = static_cast<std::size_t>(offset);
    const std::size_t count = std::min(size, text_.size() - from);
    text_.copy(buffer, count, from);
    return static_cast<std::int64_t>(count);
  }

 private:
  std::string text_;
};

// A failed read (-1) or a file shorter than the mark counts as no match. The cast matters where
// char is signed: 0xEF would otherwise compare as -17.
bool StartsWith(const char* head, std::int64_t got, const unsigned char* mark, std::int64_t size) {
  if (got < size) return false;
  for (std::int64_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(head[i]) != mark[i]) return false;
  }
  return true;
}

// Everything after the mark; false when the file cannot be read to its end
// or is larger than the limit.
bool ReadRest(ByteSource& file, std::int64_t from, std::string& bytes, bool& tooLarge) {
  std::vector<char> buffer(64 * 1024);
  for (std::int64_t offset = from;;) {
    const std::int64_t got = file.ReadAt(offset, buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) return true;
    offset += got;
    // Tested before appending, so `bytes` never outgrows the limit. The offset includes the mark:
    // a file of exactly 1048576 bytes passes, one byte more does not.
    if (offset > kMaxConvertedProfileBytes) {
      tooLarge = true;
      return false;
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

ProfileText Fault(TextFault fault, SavedForm form, const NarrowEncoding& encoding, std::int64_t line = 0) {
  return ProfileText{nullptr, UnreadableTextFacts{fault, form, encoding.name, line}};
}

// The line (from 1) of the first mark in `text`, or 0 when it holds none.
template <typename Char>
std::int64_t MarkLine(std::basic_string_view<Char> text, std::basic_string_view<Char> mark) {
  const std::size_t at = text.find(mark);
  if (at == std::basic_string_view<Char>::npos) return 0;
  return 1 + static_cast<std::int64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at),
                                                  static_cast<Char>('\n')));
}

// A readable text: only its source.
ProfileText Readable(std::unique_ptr<ByteSource> source) {
  ProfileText text;
  text.source = std::move(source);
  return text;
}

// The file after its mark, whole, converted by `convert`.
template <typename Convert>
ProfileText Converted(ByteSource& file, std::int64_t mark, SavedForm form, const NarrowEncoding& encoding,
                      Convert convert) {
  std::string bytes;
  bool tooLarge = false;
  if (!ReadRest(file, mark, bytes, tooLarge)) {
    return Fault(tooLarge ? TextFault::TooLarge : TextFault::NotReadToEnd, form, encoding);
  }
  return convert(bytes);
}

ProfileText Utf16Text(ByteSource& file, SavedForm form, const NarrowEncoding& encoding) {
  // Index of the low byte in each pair: "[" is 5B 00 in little endian (low 0) and 00 5B in big
  // endian (low 1), and both give 0x005B.
  const std::size_t low = form == SavedForm::Utf16BigEndian ? 1 : 0;
  return Converted(file, sizeof kUtf16LeMark, form, encoding, [&](std::string& bytes) {
    if (bytes.size() % 2 != 0) return Fault(TextFault::HalfCharacter, form, encoding);
    std::u16string wide(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
      wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i + low]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1 - low]) << 8));
    }
    std::string().swap(bytes);  // one copy at a time
    // The units are already in native order, so one value finds the mark in either byte order.
    // Looking before the conversion lets the fault name the line.
    if (const std::int64_t line = MarkLine<char16_t>(wide, std::u16string_view(&kWideMark, 1))) {
      return Fault(TextFault::MarkInside, form, encoding, line);
    }
    std::optional<std::string> narrow = encoding.convert(wide);
    if (!narrow) return Fault(TextFault::MissingCharacters, form, encoding);
    return Readable(std::make_unique<MemorySource>(std::move(*narrow)));
  });
}

// UTF-16 of text that is mostly ASCII, as a configuration is, has a NUL in
// the same half of at least every other pair of bytes; bytes that merely
// hold a NUL here and there do not.
bool LooksLikeUtf16(std::string_view head) {
  std::size_t nulHigh = 0;  // little endian: "[\0"
  std::size_t nulLow = 0;   // big endian: "\0["
  const std::size_t pairs = head.size() / 2;
  for (std::size_t i = 0; i < pairs; ++i) {
    // A pair of two NULs counts for neither half, so a run of zero bytes is not taken for UTF-16.
    const bool first = head[2 * i] == '\0';
    const bool second = head[2 * i + 1] == '\0';
    if (second && !first) ++nulHigh;
    if (first && !second) ++nulLow;
  }
  // The halves are not added up: of 10 pairs, 5 with a NUL in the same half are enough, but 4 in
  // each half are not. Fewer than two bytes make no pair and never match.
  return pairs > 0 && 2 * std::max(nulHigh, nulLow) >= pairs;
}

// A text read where it lies, from `from` on, once looked through for what
// would be misread: a mark after the start, and (unmarked) NULs near the
// start. A file that cannot be read through is left to its reader, which
// meets the same end.
ProfileText InPlaceText(std::unique_ptr<ByteSource> file, std::int64_t from, SavedForm form,
                        const NarrowEncoding& encoding) {
  std::vector<char> buffer(64 * 1024);
  std::string carry;  // the last bytes of the previous read, where a mark may begin
  std::int64_t lines = 1;
  for (std::int64_t offset = from;;) {
    const std::int64_t got = file->ReadAt(offset, buffer.data(), buffer.size());
    if (got <= 0) break;
    const std::string_view read(buffer.data(), static_cast<std::size_t>(got));
    // Only the first read of an unmarked file is judged, by as much of the window as that read
    // returned.
    if (form == SavedForm::Unmarked && offset == 0 &&
        LooksLikeUtf16(read.substr(0, static_cast<std::size_t>(kUnmarkedUtf16Window)))) {
      return Fault(TextFault::UnmarkedUtf16, form, encoding);
    }
    // A mark can be split between reads, EF BB ending one and BF starting the next, so the search
    // covers the carried bytes too.
    const std::string joined = carry + std::string(read);
    if (const std::int64_t line = MarkLine<char>(joined, kUtf8MarkText)) {
      return Fault(TextFault::MarkInside, form, encoding, lines + line - 1);
    }
    const std::size_t keep = std::min<std::size_t>(joined.size(), kUtf8MarkText.size() - 1);
    // Newlines among the kept bytes are left out here because they come round again at the front
    // of the next `joined`; counting them now would count them twice.
    lines += std::count(joined.begin(), joined.end() - static_cast<std::ptrdiff_t>(keep), '\n');
    carry = joined.substr(joined.size() - keep);
    offset += got;
  }
  if (from == 0) return Readable(std::move(file));
  return Readable(std::make_unique<SkippingSource>(std::move(file), from));
}

ProfileText Utf8Text(std::unique_ptr<ByteSource> file, const NarrowEncoding& encoding) {
  // Text read in place has no size limit; only the converted route below has one.
  if (!encoding.convertUtf8) return InPlaceText(std::move(file), sizeof kUtf8Mark, SavedForm::Utf8, encoding);
  return Converted(*file, sizeof kUtf8Mark, SavedForm::Utf8, encoding, [&](std::string& bytes) {
    if (const std::int64_t line = MarkLine<char>(bytes, kUtf8MarkText)) {
      return Fault(TextFault::MarkInside, SavedForm::Utf8, encoding, line);
    }
    std::optional<std::string> narrow = encoding.convertUtf8(bytes);
    if (!narrow) return Fault(TextFault::MissingCharacters, SavedForm::Utf8, encoding);
    return Readable(std::make_unique<MemorySource>(std::move(*narrow)));
  });
}

// Expects a code point up to 0x10FFFF that is not a surrogate, which Utf16ToUtf8 ensures. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

ProfileText DecodeProfileText(std::unique_ptr<ByteSource> file, const NarrowEncoding& encoding) {
  // No file gives a null source with fault None: empty, but not unreadable.
  if (!file) return ProfileText{};
  char head[sizeof kUtf8Mark] = {};
  const std::int64_t got = file->ReadAt(0, head, sizeof head);
  // The three marks differ in their first byte, so the order of these tests does not matter.
  if (StartsWith(head, got, kUtf16LeMark, sizeof kUtf16LeMark)) return Utf16Text(*file, SavedForm::Utf16, encoding);
  if (StartsWith(head, got, kUtf16BeMark, sizeof kUtf16BeMark)) {
    return Utf16Text(*file, SavedForm::Utf16BigEndian, encoding);
  }
  if (StartsWith(head, got, kUtf8Mark, sizeof kUtf8Mark)) return Utf8Text(std::move(file), encoding);
  return InPlaceText(std::move(file), 0, SavedForm::Unmarked, encoding);
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A proper trail is skipped together with its lead below, so one met here stands alone.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;  // a trail without its lead
    if (unit < 0xD800 || unit > 0xDBFF) {
      AppendUtf8(out, unit);
      continue;
    }
    if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
    ++i;
  }
  return out;
}

}  // namespace platform
