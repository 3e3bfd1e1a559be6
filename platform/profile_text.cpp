#include "platform/profile_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16LeMark[] = {0xFF, 0xFE};

// The file seen from `skip` bytes on.
class SkippingSource final : public ByteSource {
 public:
  SkippingSource(std::unique_ptr<ByteSource> file, std::int64_t skip)
      : file_(std::move(file)), skip_(skip) {}
  std::int64_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) override {
    return file_->ReadAt(offset + skip_, buffer, size);
  }

 private:
  std::unique_ptr<ByteSource> file_;
  std::int64_t skip_;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string text) : text_(std::move(text)) {}
  std::int64_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) override {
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
    if (offset > kMaxConvertedProfileBytes) {
      tooLarge = true;
      return false;
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

ProfileText Fault(TextFault fault, SavedForm form, const NarrowEncoding& encoding) {
  return ProfileText{nullptr, fault, form, encoding.name};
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

ProfileText Utf16Text(ByteSource& file, const NarrowEncoding& encoding) {
  constexpr SavedForm kForm = SavedForm::Utf16;
  return Converted(file, sizeof kUtf16LeMark, kForm, encoding, [&](std::string& bytes) {
    if (bytes.size() % 2 != 0) return Fault(TextFault::HalfCharacter, kForm, encoding);
    std::u16string wide(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
      wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    std::string().swap(bytes);  // one copy at a time
    std::optional<std::string> narrow = encoding.convert(wide);
    if (!narrow) return Fault(TextFault::MissingCharacters, kForm, encoding);
    return Readable(std::make_unique<MemorySource>(std::move(*narrow)));
  });
}

ProfileText Utf8Text(std::unique_ptr<ByteSource> file, const NarrowEncoding& encoding) {
  if (!encoding.convertUtf8) return Readable(std::make_unique<SkippingSource>(std::move(file), sizeof kUtf8Mark));
  return Converted(*file, sizeof kUtf8Mark, SavedForm::Utf8, encoding, [&](std::string& bytes) {
    std::optional<std::string> narrow = encoding.convertUtf8(bytes);
    if (!narrow) return Fault(TextFault::MissingCharacters, SavedForm::Utf8, encoding);
    return Readable(std::make_unique<MemorySource>(std::move(*narrow)));
  });
}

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
  if (!file) return ProfileText{};
  char head[sizeof kUtf8Mark] = {};
  const std::int64_t got = file->ReadAt(0, head, sizeof head);
  if (StartsWith(head, got, kUtf16LeMark, sizeof kUtf16LeMark)) return Utf16Text(*file, encoding);
  if (StartsWith(head, got, kUtf8Mark, sizeof kUtf8Mark)) return Utf8Text(std::move(file), encoding);
  return Readable(std::move(file));
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;  // a trail without its lead
    if (unit < 0xD800 || unit > 0xDBFF) {
      AppendUtf8(out, unit);
      continue;
    }
    if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
    AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
    ++i;
  }
  return out;
}

}  // namespace platform
