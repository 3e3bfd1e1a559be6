/*
 * Splits a byte range into lines through one buffer that Fill loads again whenever Next has used
 * it up. The sum of bufferStart_ and cursor_ is the file offset of the next unread byte, and the
 * line offsets callers ask for rest on it.
 */
#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}  // namespace

LineReader::LineReader(ByteSource& source, std::int64_t begin, std::int64_t end)
    : source_(source), end_(end), buffer_(kBufferSize), bufferStart_(begin) {}

bool LineReader::Next(std::string& line) {
  line.clear();
  lineStart_ = bufferStart_ + static_cast<std::int64_t>(cursor_);
  bool consumed = false;
  for (;;) {
    // A last line without a line feed is still returned; only a call that finds no byte at all
    // gives false.
    if (cursor_ == length_ && !Fill()) return consumed;
    const char* from = buffer_.data() + cursor_;
    std::size_t available = length_ - cursor_;
    const void* feed = std::memchr(from, '\n', available);
    std::size_t take = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - from)
                            : available;
    // Once the cap is reached room is 0, yet the cursor moves on, so the rest of a long line is
    // skipped and offsets stay right.
    std::size_t room = LineReader::kMaxLine - line.size();
    line.append(from, std::min(take, room));
    consumed = true;
    cursor_ += take;
    if (feed) {
      ++cursor_;  // the line feed itself
      return true;
    }
  }
}

bool LineReader::Fill() {
  // Must come before length_ is zeroed, or the file position would stand still and the same bytes
  // be read again.
  bufferStart_ += static_cast<std::int64_t>(length_);
  length_ = cursor_ = 0;
  std::size_t want = buffer_.size();
  if (end_ >= 0) {
    if (bufferStart_ >= end_) return false;
    want = std::min(want, static_cast<std::size_t>(end_ - bufferStart_));
  }
  const std::int64_t got = source_.ReadAt(bufferStart_, buffer_.data(), want);
  if (got <= 0) return false;
  length_ = static_cast<std::size_t>(got);
  return true;
}

}  // namespace platform
