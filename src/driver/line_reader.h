// Line reads from a file descriptor with the semantics of a C text stream:
// a read takes bytes until it has taken a line feed or capacity - 1 bytes,
// then stores a NUL; what it did not take stays for the next read.
//
// On Windows the runtime's text mode already turns CR LF into a line feed
// (and ends non-console input at Ctrl+Z). Elsewhere this reader does the
// CR LF folding itself, so that a session typed or saved on Windows gives the
// same results; a CR not followed by LF stays a CR.
#pragma once

#include <cstddef>
#include <cstdint>

class LineReader {
 public:
  // When `flush_before_wait` is set, standard output is flushed before every
  // read that may block, so an interactive user sees each prompt.
  LineReader(int fd, bool flush_before_wait);
  LineReader(const LineReader&) = delete;
  bool flushes_before_wait() const { return flush_before_wait_; }
  LineReader& operator=(const LineReader&) = delete;

  // Reads one line into buf (at most capacity - 1 bytes, then a NUL) and
  // returns the number of bytes taken. Returns 0, storing nothing, when the
  // input has ended (or failed) before any byte was taken. capacity >= 2.
  std::size_t read_line(char* buf, std::int64_t capacity);

  // read_line into a buffer that has kCopySlack writable bytes after its
  // capacity, which the copy may overwrite: it moves kCopySlack bytes at a
  // time.
  static constexpr std::size_t kCopySlack = 64;
  std::size_t read_line_with_slack(char* buf, std::int64_t capacity);

 private:
  // Reads more input into the buffer; false at end of input or on error.
  bool refill();

  int fd_;
  bool flush_before_wait_;
  bool ended_ = false;
  bool held_cr_ = false;  // a CR at the end of the last chunk read, not yet known to be lone
  template <bool kInBlocks>
  std::size_t read_into(char* buf, std::int64_t capacity);

  // Takes up to `limit` bytes of the buffered input, through the first line
  // feed; returns how many, and whether a line feed ended them.
  std::size_t take(char* out, std::size_t limit, bool* line_feed);
  std::size_t take_in_blocks(char* out, std::size_t limit, bool* line_feed);

  static constexpr std::size_t kChunk = 1 << 16;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  // A chunk of input and room for the copy's reads past its end.
  char buf_[kChunk + kCopySlack] = {};
};
