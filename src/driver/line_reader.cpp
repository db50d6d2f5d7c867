#include "driver/line_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

long read_some(int fd, char* buf, std::size_t n) {
#ifdef _WIN32
  return _read(fd, buf, static_cast<unsigned>(n));
#else
  for (;;) {
    ssize_t got = ::read(fd, buf, n);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
#endif
}

}  // namespace

LineReader::LineReader(int fd, bool flush_before_wait)
    : fd_(fd), flush_before_wait_(flush_before_wait) {}

bool LineReader::refill() {
  if (ended_) return false;
  if (pos_ == len_) pos_ = len_ = 0;
  if (flush_before_wait_) std::fflush(stdout);
  // Leave room for a CR held back from the previous chunk.
  char* start = buf_ + len_;
  std::size_t room = sizeof(buf_) - len_ - 1;
  long got = read_some(fd_, start + 1, room);
  if (got <= 0) {
    ended_ = true;
    if (held_cr_) {  // the input ended right after a CR: it was a lone one
      buf_[len_++] = '\r';
      held_cr_ = false;
      return true;
    }
    return false;
  }
#ifdef _WIN32
  std::memmove(start, start + 1, static_cast<std::size_t>(got));
  len_ += static_cast<std::size_t>(got);
#else
  // Fold CR LF into LF while moving the chunk down by one byte.
  const char* in = start + 1;
  const char* end = in + got;
  char* out = start;
  if (held_cr_) {
    held_cr_ = false;
    if (*in != '\n') *out++ = '\r';
  }
  while (in < end) {
    const char* cr =
        static_cast<const char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
    const char* stop = cr ? cr : end;
    std::memmove(out, in, static_cast<std::size_t>(stop - in));
    out += stop - in;
    in = stop;
    if (cr == nullptr) break;
    ++in;  // past the CR
    if (in == end) {
      held_cr_ = true;  // its partner may come with the next chunk
    } else if (*in != '\n') {
      *out++ = '\r';
    }
  }
  len_ = static_cast<std::size_t>(out - buf_);
  if (len_ == pos_) return refill();  // the chunk was one held CR
#endif
  return true;
}

bool LineReader::read_line(char* buf, std::int64_t capacity) {
  const std::size_t limit = static_cast<std::size_t>(capacity - 1);
  std::size_t taken = 0;
  while (taken < limit) {
    if (pos_ == len_ && !refill()) break;
    std::size_t avail = len_ - pos_;
    if (avail > limit - taken) avail = limit - taken;
    const char* from = buf_ + pos_;
    const void* lf = std::memchr(from, '\n', avail);
    std::size_t n = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : avail;
    std::memcpy(buf + taken, from, n);
    pos_ += n;
    taken += n;
    if (lf) break;
  }
  if (taken == 0) return false;
  buf[taken] = '\0';
  return true;
}
