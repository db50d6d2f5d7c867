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
  LineReader& operator=(const LineReader&) = delete;

  // Reads one line into buf (at most capacity - 1 bytes, then a NUL).
  // Returns false, storing nothing, when the input has ended (or failed)
  // before any byte was taken. capacity >= 2.
  bool read_line(char* buf, std::int64_t capacity);

 private:
  // Reads more input into the buffer; false at end of input or on error.
  bool refill();

  int fd_;
  bool flush_before_wait_;
  bool ended_ = false;
  bool held_cr_ = false;  // a CR at the end of the last chunk read, not yet known to be lone
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  char buf_[1 << 16];
};
