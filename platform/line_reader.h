// Reads the lines of a byte range of a file through one fixed buffer, so a
// huge file or a huge line costs no more memory than the buffer and the cap.
// OS-free: the file is reached through a ByteSource each platform provides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// An open file read at given offsets.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes at `offset` into `buffer`: the count read, 0 at
  // the end of the file, negative when the file can no longer be read.
  virtual std::int64_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) = 0;
};

class LineReader {
 public:
  // Longest part of one line that is kept; the rest of the line is skipped.
  static constexpr std::size_t kMaxLine = 64 * 1024;

  // Reads `source` from offset `begin` up to `end` (exclusive), or to the end
  // of the file when `end` is negative. `source` stays owned by the caller.
  LineReader(ByteSource& source, std::int64_t begin, std::int64_t end);

  // The next line without its line feed, at most kMaxLine bytes of it. False
  // at the end of the range or when the file can no longer be read.
  bool Next(std::string& line);
  // Offset of the first byte of the line that Next returned last.
  std::int64_t LineStart() const { return lineStart_; }
  // Offset of the first byte after that line and its line feed.
  std::int64_t NextStart() const { return bufferStart_ + static_cast<std::int64_t>(cursor_); }

 private:
  bool Fill();

  ByteSource& source_;
  std::int64_t end_;
  std::vector<char> buffer_;
  std::int64_t bufferStart_;  // file offset of buffer_[0]
  std::size_t length_ = 0;    // bytes held in buffer_
  std::size_t cursor_ = 0;    // next unread byte in buffer_
  std::int64_t lineStart_ = 0;
};

}  // namespace platform
