// Reads the lines of a byte range of a file through one fixed buffer, so a
// huge file or a huge line costs no more memory than the buffer and the cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::posix {

class LineReader {
 public:
  // Longest part of one line that is kept; the rest of the line is skipped.
  static constexpr std::size_t kMaxLine = 64 * 1024;

  // Reads `fd` from offset `begin` up to `end` (exclusive), or to the end of
  // the file when `end` is negative. `fd` stays owned by the caller.
  LineReader(int fd, std::int64_t begin, std::int64_t end);

  // The next line without its line feed, at most kMaxLine bytes of it. False
  // at the end of the range or when the file can no longer be read.
  bool Next(std::string& line);
  // Offset of the first byte of the line that Next returned last.
  std::int64_t LineStart() const { return lineStart_; }
  // Offset of the first byte after that line and its line feed.
  std::int64_t NextStart() const { return bufferStart_ + static_cast<std::int64_t>(cursor_); }

 private:
  bool Fill();

  int fd_;
  std::int64_t end_;
  std::vector<char> buffer_;
  std::int64_t bufferStart_;  // file offset of buffer_[0]
  std::size_t length_ = 0;    // bytes held in buffer_
  std::size_t cursor_ = 0;    // next unread byte in buffer_
  std::int64_t lineStart_ = 0;
};

}  // namespace platform::posix
