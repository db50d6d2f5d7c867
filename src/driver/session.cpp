#include "driver/session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "alloc/alloc.h"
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

// Shift_JIS bytes, written unconverted. The tests take the same bytes from
// tests/prompts and check that these agree.
constexpr char kWidthPrompt[] = "\x95\xCF\x90\x94\x82\xCC\x83\x6F\x83\x43\x83\x67\x90\x94\x3E";
constexpr char kInputPrompt[] = "\x93\x64\x91\xEC\x20\x49\x6E\x70\x75\x74\x3E";

// The width line is read with this capacity, so at most 99 bytes are taken.
constexpr int kWidthLineCapacity = 100;

// Line buffers up to this capacity (those of the widths whose lines are
// read faster with padding) live in automatic storage: they cannot fail,
// like small scratch numbers.
constexpr std::int64_t kInlineLineCapacity = line_capacity(kPaddedLineMaxWidth);

inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The status for the end of input: 0, unless standard output has failed
// (closed, or a full disk), in which case the results were lost.
int status_at_end() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1; }

// In a build with AddressSanitizer, the bytes of the line buffer after the
// current line's terminating NUL (and the `slack` bytes after it that the
// evaluator may read) are unreadable while the line is evaluated, so a parser
// that strays past the end of its line is caught although the buffer itself
// goes on. In other builds this does nothing.
class LineTailGuard {
 public:
  LineTailGuard(char* line, std::size_t size, std::size_t slack)
      : line_(line), size_(size), slack_(slack) {}
  ~LineTailGuard() { open(); }
  LineTailGuard(const LineTailGuard&) = delete;
  LineTailGuard& operator=(const LineTailGuard&) = delete;

  void seal([[maybe_unused]] std::size_t length) {
#ifdef FWCALC_ASAN
    const std::size_t readable = std::min(length + 1 + slack_, size_);
    ASAN_POISON_MEMORY_REGION(line_ + readable, size_ - readable);
#endif
  }
  void open() {
#ifdef FWCALC_ASAN
    ASAN_UNPOISON_MEMORY_REGION(line_, size_);
#endif
  }

 private:
  // Read only by the AddressSanitizer build.
  [[maybe_unused]] char* line_;
  [[maybe_unused]] std::size_t size_;
  [[maybe_unused]] std::size_t slack_;
};

// The session's line buffer, of line_capacity(width) bytes. A short line
// lives in automatic storage, with kLinePadding readable bytes on both sides
// for the quick path to read it a block at a time; a longer one comes from
// alloc_zeroed and is released when the session ends, so a leak check at
// exit sees every block accounted for.
class LineBuffer {
 public:
  explicit LineBuffer(std::int32_t width)
      : capacity_(line_capacity(width)),
        padded_(capacity_ <= kInlineLineCapacity),
        heap_(padded_ ? nullptr
                      : static_cast<char*>(alloc_zeroed(static_cast<std::uint64_t>(capacity_)))),
        line_(padded_ ? inline_ + kLinePadding : heap_.get()),
        guard_(line_, static_cast<std::size_t>(capacity_) + (padded_ ? kLinePadding : 0),
               padded_ ? kLinePadding : 0) {}

  char* line() const { return line_; }
  bool padded() const { return padded_; }

  // Reads the next line; returns its length, 0 at the end of input.
  std::size_t read(LineReader& in) {
    guard_.open();
    const std::size_t length =
        padded_ ? in.read_line_with_slack(line_, capacity_) : in.read_line(line_, capacity_);
    if (length != 0) guard_.seal(length);
    return length;
  }

 private:
  const std::int64_t capacity_;
  const bool padded_;
  // After the line's room, the padding or the reader's slack, the longer.
  alignas(16) char inline_[kLinePadding + kInlineLineCapacity +
                           std::max(kLinePadding, LineReader::kCopySlack)] = {};
  OwnedBlock<char> heap_;
  char* const line_;
  LineTailGuard guard_;
};

// Result lines gathered for the stream and handed to it a block at a time:
// at small widths a call into the stream for every line would cost more than
// the line's arithmetic. The evaluator's messages join the batch in their
// place, and whatever else writes to standard output comes after a flush of
// the batch, so the order of the output never changes.
class ResultBatch {
 public:
  // Appends a result (width <= kBatchedMaxWidth), its line feed and the next
  // prompt.
  void add(const std::uint8_t* result, std::int32_t width) {
    char* text = text_ + used_;
    std::size_t n = num_to_decimal(result, width, text);
    text[n++] = '\n';
    std::memcpy(text + n, kInputPrompt, sizeof kInputPrompt - 1);
    used_ += n + sizeof kInputPrompt - 1;
  }
  // Appends a message; the room a result needs is kept free.
  void add_text(const char* text, std::size_t length) {
    if (used_ + length > sizeof text_ - kLineRoom) flush();
    std::memcpy(text_ + used_, text, length);
    used_ += length;
  }
  bool full() const { return used_ > sizeof text_ - kLineRoom; }
  // Hands the batch to the stream; returns whether there was anything.
  bool flush() {
    if (used_ == 0) return false;
#ifdef __GLIBC__
    fwrite_unlocked(text_, 1, used_, stdout);  // one thread: the stream's lock buys nothing
#else
    std::fwrite(text_, 1, used_, stdout);
#endif
    used_ = 0;
    return true;
  }

 private:
  // The most one line adds, with the scratch num_to_decimal may use.
  static constexpr std::size_t kLineRoom = 3 * kBatchedMaxWidth + 1 + 1 + sizeof kInputPrompt;
  static_assert(sizeof "*** factor error\n" <= 8192 - kLineRoom);
  std::size_t used_ = 0;
  char text_[8192];
};

// Writes each line's messages, its result, its line feed and the next
// prompt: through a batch at widths it takes, unless someone may be waiting
// for each result.
class ResultWriter final : public EvalOutput {
 public:
  ResultWriter(std::int32_t width, bool interactive)
      : width_(width), batching_(width <= kBatchedMaxWidth && !interactive) {}

  // Hands the batch to the stream, before anything else writes to it.
  void flush() { handed_ |= batch_.flush(); }

  void message(const char* text, std::size_t length) override {
    if (width_ <= kBatchedMaxWidth) {
      batch_.add_text(text, length);
    } else {
      std::fwrite(text, 1, length, stdout);
      handed_ = true;
    }
  }
  void settle() override { flush(); }

  // Writes a result whose bytes from `used` up are zero; false once standard
  // output has failed.
  bool put(const std::uint8_t* result, std::size_t used) {
    if (width_ <= kBatchedMaxWidth) {
      batch_.add(result, width_);
    } else {
      // The digits of the low bytes in use are the digits of the whole.
      num_print_decimal(result, static_cast<std::int32_t>(std::max<std::size_t>(used, 1)));
      std::fputc('\n', stdout);
      std::fputs(kInputPrompt, stdout);
      handed_ = true;
    }
    if (!batching_ || batch_.full()) flush();
    // The stream's error state can only have changed when it was handed
    // bytes, whichever path handed them (a settle() for the evaluator
    // empties the batch before it is full).
    if (!handed_) return true;
    handed_ = false;
    return !std::ferror(stdout);
  }

 private:
  const std::int32_t width_;
  const bool batching_;
  bool handed_ = false;  // bytes reached the stream since the last check
  ResultBatch batch_;
};

// The width dialogue: prompts for a width line until one gives a width from
// 1 to kMaxSessionWidth, and returns it; returns 0 with *status set when the
// input ends first or standard output has failed.
std::int32_t ask_width(LineReader& in, int* status) {
  for (;;) {
    std::fputs(kWidthPrompt, stdout);
    char width_line[kWidthLineCapacity];
    if (in.read_line(width_line, kWidthLineCapacity) == 0) {
      *status = status_at_end();
      return 0;
    }
    const std::int32_t width = parse_width(width_line);
    if (width < 0) {
      // Not rejected as such: no allocation can satisfy 2^64 + width, so
      // this ends in the out-of-memory exit with that size.
      alloc_zeroed(static_cast<std::uint64_t>(static_cast<std::int64_t>(width)));
    }
    if (width >= 1 && width <= kMaxSessionWidth) return width;
    std::fputs("*** width must be 1 to 214748354\n", stdout);
    if (std::ferror(stdout)) {
      *status = 1;
      return 0;
    }
  }
}

// The loop: prompt, read a line, evaluate it and print its result, until
// the input ends. Returns the exit status.
int run_lines(LineReader& in, std::int32_t width) {
  // The result lives for the rest of the session, like the line buffer.
  OwnedBlock<std::uint8_t> result(
      static_cast<std::uint8_t*>(alloc_zeroed(static_cast<std::uint64_t>(width))));
  // Every byte of the result from here up is zero: all that a line has to
  // clear before it starts and all that its value needs printed.
  std::size_t result_used = 0;
  LineBuffer buffer(width);

  ResultWriter output(width, in.flushes_before_wait());
  std::fputs(kInputPrompt, stdout);
  for (;;) {
    const std::size_t length = buffer.read(in);
    if (length == 0) {
      output.flush();
      return status_at_end();
    }
    eval_line(buffer.line(), length, buffer.padded(), result.get(), width, &result_used, output);
    // Once standard output has failed nothing more can reach the user, and
    // an endless input would keep the loop busy for nothing: stop.
    if (!output.put(result.get(), result_used)) return 1;
  }
}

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
  int status = 0;
  const std::int32_t width = ask_width(in, &status);
  return width == 0 ? status : run_lines(in, width);
}
