#include "driver/session.h"

#include <cstdio>
#include <cstring>

#include "driver/alloc.h"
#include "driver/line_reader.h"
#include "expr/eval.h"
#include "number/num.h"

#if defined(__SANITIZE_ADDRESS__)
#define FWCALC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FWCALC_ASAN 1
#endif
#endif
#ifdef FWCALC_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Shift_JIS bytes, written unconverted.
constexpr char kWidthPrompt[] = "\x95\xCF\x90\x94\x82\xCC\x83\x6F\x83\x43\x83\x67\x90\x94\x3E";
constexpr char kInputPrompt[] = "\x93\x64\x91\xEC\x20\x49\x6E\x70\x75\x74\x3E";

// The width line is read with this capacity, so at most 99 bytes are taken.
constexpr int kWidthLineCapacity = 100;

inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The status for the end of input: 0, unless standard output has failed
// (closed, or a full disk), in which case the results were lost.
int status_at_end() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1; }

// In a build with AddressSanitizer, the bytes of the line buffer after the
// current line's terminating NUL are unreadable while the line is evaluated,
// so a parser that strays past the end of its line is caught although the
// buffer itself goes on. In other builds this does nothing.
class LineTailGuard {
 public:
  LineTailGuard(char* line, std::size_t capacity) : line_(line), capacity_(capacity) {}
  ~LineTailGuard() { open(); }
  LineTailGuard(const LineTailGuard&) = delete;
  LineTailGuard& operator=(const LineTailGuard&) = delete;

  void seal() {
#ifdef FWCALC_ASAN
    const std::size_t used = std::strlen(line_) + 1;
    ASAN_POISON_MEMORY_REGION(line_ + used, capacity_ - used);
#endif
  }
  void open() {
#ifdef FWCALC_ASAN
    ASAN_UNPOISON_MEMORY_REGION(line_, capacity_);
#endif
  }

 private:
  char* line_;
  std::size_t capacity_;
};

}  // namespace

std::int32_t parse_width(const char* line) {
  while (is_space(*line)) ++line;
  bool negative = false;
  if (*line == '+' || *line == '-') negative = *line++ == '-';
  std::int64_t magnitude = 0;  // saturates just past the 32-bit range
  for (; *line >= '0' && *line <= '9'; ++line) {
    magnitude = magnitude * 10 + (*line - '0');
    if (magnitude > 2147483648) magnitude = 2147483648;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > 2147483647) value = 2147483647;
  return static_cast<std::int32_t>(value);
}

int run_session(LineReader& in) {
  std::int32_t width;
  for (;;) {
    std::fputs(kWidthPrompt, stdout);
    char width_line[kWidthLineCapacity];
    if (!in.read_line(width_line, kWidthLineCapacity)) return status_at_end();
    width = parse_width(width_line);
    if (width < 0) {
      // Not rejected as such: no allocation can satisfy 2^64 + width, so
      // this ends in the out-of-memory exit with that size.
      alloc_zeroed(static_cast<std::uint64_t>(static_cast<std::int64_t>(width)));
    }
    if (width >= 1 && width <= kMaxWidth) break;
    std::fputs("*** width must be 1 to 214748354\n", stdout);
    if (std::ferror(stdout)) return 1;
  }

  // Both live for the rest of the session; they are released when it ends,
  // so a leak check at exit sees every block accounted for.
  OwnedBlock<std::uint8_t> result(
      static_cast<std::uint8_t*>(alloc_zeroed(static_cast<std::uint64_t>(width))));
  const std::int32_t capacity = 10 * width + 100;
  OwnedBlock<char> line(static_cast<char*>(alloc_zeroed(static_cast<std::uint64_t>(capacity))));

  LineTailGuard guard(line.get(), static_cast<std::size_t>(capacity));

  for (;;) {
    std::fputs(kInputPrompt, stdout);
    guard.open();
    if (!in.read_line(line.get(), capacity)) return status_at_end();
    guard.seal();
    eval_sum(line.get(), result.get(), width);
    num_print_decimal(result.get(), width);
    std::fputc('\n', stdout);
    // Once standard output has failed nothing more can reach the user, and
    // an endless input would keep the loop busy for nothing: stop here.
    if (std::ferror(stdout)) return 1;
  }
}
