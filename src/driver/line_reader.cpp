#include "driver/line_reader.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  pos_ = len_ = 0;  // called only when the buffer is used up
  if (flush_before_wait_) std::fflush(stdout);
  // A CR held back from the last chunk goes in front of this one; it stays
  // unless a line feed follows it.
  const std::size_t held = held_cr_ ? 1 : 0;
  long got = read_some(fd_, buf_ + held, kChunk - held);
  if (got <= 0) {
    ended_ = true;
    if (held_cr_) {  // the input ended right after a CR: it was a lone one
      buf_[len_++] = '\r';
      held_cr_ = false;
      return true;
    }
    return false;
  }
  if (held_cr_) buf_[0] = '\r';
  held_cr_ = false;
  char* end = buf_ + held + got;
#ifndef _WIN32
  // Fold CR LF into LF in place; input without a CR is not moved at all.
  char* out = static_cast<char*>(std::memchr(buf_, '\r', static_cast<std::size_t>(end - buf_)));
  if (out != nullptr) {
    const char* in = out;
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
    end = out;
  }
#endif
  len_ = static_cast<std::size_t>(end - buf_);
  if (len_ == 0) return refill();  // the chunk was one held CR
  return true;
}

std::size_t LineReader::take(char* out, std::size_t limit, bool* line_feed) {
  std::size_t avail = len_ - pos_;
  if (avail > limit) avail = limit;
  const char* from = buf_ + pos_;
  const void* lf = std::memchr(from, '\n', avail);
  const std::size_t n =
      lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : avail;
  std::memcpy(out, from, n);
  pos_ += n;
  *line_feed = lf != nullptr;
  return n;
}

std::size_t LineReader::take_in_blocks(char* out, std::size_t limit, bool* line_feed) {
#if defined(__SSE2__)
  // Copy and look for the line feed in one pass, kCopySlack bytes a step,
  // the step's four blocks of 16 tested together: a line of up to 63 bytes
  // takes one pass of the loop. Left at the block that held the line feed,
  // the loop's exit was as unpredictable as the line's length, a mispredict
  // about once a line; in steps of 128 the extra blocks cost more than that
  // saved. Bytes past the input's end (the buffer has room for them) and
  // past the line's end are copied too; the caller's slack takes them.
  std::size_t avail = len_ - pos_;
  if (avail > limit) avail = limit;
  const char* from = buf_ + pos_;
  const __m128i lf = _mm_set1_epi8('\n');
  std::size_t n = avail;
  *line_feed = false;
  for (std::size_t i = 0; i < avail; i += kCopySlack) {
    std::uint64_t found = 0;
    for (std::size_t k = 0; k < kCopySlack; k += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + k), bytes);
      found |= static_cast<std::uint64_t>(
                   static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
               << k;
    }
    if (found != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(found));
      if (at < avail) {
        n = at + 1;
        *line_feed = true;
      }
      break;
    }
  }
  pos_ += n;
  return n;
#else
  return take(out, limit, line_feed);
#endif
}

template <bool kInBlocks>
std::size_t LineReader::read_into(char* buf, std::int64_t capacity) {
  const std::size_t limit = static_cast<std::size_t>(capacity - 1);
  std::size_t taken = 0;
  bool line_feed = false;
  while (taken < limit && !line_feed) {
    if (pos_ == len_ && !refill()) break;
    taken += kInBlocks ? take_in_blocks(buf + taken, limit - taken, &line_feed)
                       : take(buf + taken, limit - taken, &line_feed);
  }
  if (taken != 0) buf[taken] = '\0';
  return taken;
}

std::size_t LineReader::read_line(char* buf, std::int64_t capacity) {
  return read_into<false>(buf, capacity);
}

std::size_t LineReader::read_line_with_slack(char* buf, std::int64_t capacity) {
  return read_into<true>(buf, capacity);
}
