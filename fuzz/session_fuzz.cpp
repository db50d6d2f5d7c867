// Arbitrary bytes as a whole session: the driver reads them as its standard
// input and evaluates every line. The sanitizers catch any crash or any read
// outside a block (or past a line's end); the width line conversion is
// checked against a plain reference, and the output of every line against
// a reference evaluator over GMP integers, written straight from the rules
// of the grammar with the values bad factors count with.
//
// The first byte picks the session's width (bounded, so every input runs
// fast) and which rejected width lines come before it; the rest is the
// input that follows the width line, byte for byte.
#include <gmpxx.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/line_reader.h"
#include "driver/session.h"
#include "expr/eval.h"
#include "expr/quick_path.h"
#include "number/num.h"
#include "prompts.h"  // kWidthPrompt, kInputPrompt: generated from tests/prompts
#include "stdout_capture.h"

namespace {

// Widths around the word size and on both sides of each width where a
// line's way through the program changes: the quick path's widest, the
// widest result the driver batches, a third of the evaluator's inline
// scratch (where a level's three numbers stop fitting) and all of it; and a
// few odd ones. The first ten, small widths, are the most frequent.
constexpr auto kInlineScratch = static_cast<std::int32_t>(kEvalInlineScratch);
static_assert(kNumHeapFreeWidth == kBatchedMaxWidth, "one more width to cover");
// clang-format off
constexpr std::int32_t kWidths[] = {
    1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24,
    kQuickMaxWidth - 1, kQuickMaxWidth, kQuickMaxWidth + 1,
    kBatchedMaxWidth - 1, kBatchedMaxWidth, kBatchedMaxWidth + 1,
    100, 127, 255, 256, 257, 300, 511,
    kInlineScratch / 3, kInlineScratch / 3 + 1, 1000,
    kInlineScratch - 1, kInlineScratch, kInlineScratch + 1, 4097};
// clang-format on

// The width a width line gives, computed the slow and obvious way.
std::int64_t reference_width(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  std::string digits;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') digits += line[i++];
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  if (digits.empty()) return 0;
  if (digits.size() > 12) return negative ? INT32_MIN : INT32_MAX;
  std::int64_t v = std::stoll(digits);
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return v;
}

void check_width_conversion(const std::uint8_t* data, std::size_t size) {
  // A width line as the driver holds it: at most 99 bytes, NUL-terminated,
  // in a block of its exact size.
  std::size_t n = size < 99 ? size : 99;
  const void* lf = std::memchr(data, '\n', n);
  if (lf) n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - data) + 1;
  std::unique_ptr<char[]> line(new char[n + 1]);
  std::memcpy(line.get(), data, n);
  line[n] = '\0';
  std::int64_t want = reference_width(std::string(line.get()));
  if (parse_width(line.get()) != want) {
    std::fprintf(stderr, "width line converted to %d, expected %lld\n", parse_width(line.get()),
                 static_cast<long long>(want));
    std::abort();
  }
}

const char kWidthError[] = "*** width must be 1 to 214748354\n";
const char kFactorError[] = "*** factor error\n";

// Too deep for the reference's own recursion: the line's output is not
// compared.
struct TooDeep {};

// Recursive descent over GMP integers. Each routine takes the line, the
// cursor and the destination value, and returns the new cursor.
class Reference {
 public:
  explicit Reference(std::int32_t width) { mpz_ui_pow_ui(mod_.get_mpz_t(), 2, 8u * width); }

  // Messages and result line for one line as the evaluator sees it.
  std::string line(const char* s) {
    out_.clear();
    depth_ = 0;
    mpz_class value;
    sum(s, 0, value);
    return out_ + value.get_str() + "\n";
  }

 private:
  static std::size_t skip(const char* s, std::size_t i) {
    while (s[i] == ' ') ++i;
    return i;
  }

  std::size_t sum(const char* s, std::size_t i, mpz_class& dest) {
    mpz_class term_buf = 0;
    dest = 0;
    i = skip(s, i);
    if (s[i] != '+' && s[i] != '-') i = term(s, i, dest);
    for (;;) {
      i = skip(s, i);
      const char c = s[i];
      if (c != '+' && c != '-') return i;
      i = term(s, i + 1, term_buf);
      if (c == '+') {
        dest += term_buf;
      } else {
        dest -= term_buf;
      }
      mpz_fdiv_r(dest.get_mpz_t(), dest.get_mpz_t(), mod_.get_mpz_t());
    }
  }

  std::size_t term(const char* s, std::size_t i, mpz_class& dest) {
    mpz_class factor_buf = 0;
    i = factor(s, i, dest);
    for (;;) {
      i = skip(s, i);
      const char c = s[i];
      if (c != '*' && c != '/') return i;
      i = factor(s, i + 1, factor_buf);
      if (c == '*') {
        dest = dest * factor_buf % mod_;
      } else {
        dest = factor_buf == 0 ? mpz_class(mod_ - 1) : mpz_class(dest / factor_buf);
      }
    }
  }

  std::size_t factor(const char* s, std::size_t i, mpz_class& dest) {
    i = skip(s, i);
    if (s[i] == '(') {
      if (++depth_ > 2000) throw TooDeep{};
      i = skip(s, sum(s, i + 1, dest));
      --depth_;
      if (s[i] == ')') return i + 1;
      out_ += kFactorError;
      return i;
    }
    if (s[i] >= '0' && s[i] <= '9') {
      std::size_t j = i;
      while (s[j] >= '0' && s[j] <= '9') ++j;
      dest = mpz_class(std::string(s + i, j - i), 10) % mod_;
      return j;
    }
    out_ += kFactorError;
    return i;
  }

  mpz_class mod_;
  std::string out_;
  int depth_ = 0;
};

// The expected output of one line read; `known` is false where the
// reference cannot follow the line (nesting deeper than its recursion).
struct Expected {
  std::string text;
  bool known;
};

// Splits the input after the width line into the driver's line reads:
// CR LF pairs fold into LF, a read takes at most capacity - 1 bytes or
// through a line feed, and the evaluator sees each read up to its first NUL.
std::vector<Expected> expected_lines(const std::string& rest, std::int32_t width) {
  std::string folded;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') continue;
    folded += rest[i];
  }
  const std::size_t take = static_cast<std::size_t>(10 * width + 99);
  Reference ref(width);
  std::vector<Expected> lines;
  for (std::size_t pos = 0; pos < folded.size();) {
    std::size_t end = std::min(folded.size(), pos + take);
    std::size_t lf = folded.find('\n', pos);
    if (lf != std::string::npos && lf < end) end = lf + 1;
    const std::string piece = folded.substr(pos, end - pos);  // c_str() ends it
    pos = end;
    try {
      lines.push_back({ref.line(piece.c_str()), true});
    } catch (const TooDeep&) {
      lines.push_back({"", false});
    }
  }
  return lines;
}

[[noreturn]] void mismatch(const char* what, std::size_t line, const std::string& got,
                           const std::string& want) {
  std::fprintf(stderr, "%s differs at line %zu:\n got: %.300s\nwant: %.300s\n", what, line,
               got.c_str(), want.c_str());
  std::abort();
}

void check_output(const std::string& out, int rejected, const std::vector<Expected>& lines) {
  std::string head;
  for (int i = 0; i < rejected; ++i) head += std::string(kWidthPrompt) + kWidthError;
  head += kWidthPrompt;
  if (out.compare(0, head.size(), head) != 0) mismatch("the width dialogue", 0, out, head);
  // Every read is preceded by an input prompt, the last one by the prompt
  // that meets the end of input; no message or digit contains its bytes.
  std::size_t pos = head.size();
  const std::string prompt = kInputPrompt;
  for (std::size_t k = 0; k <= lines.size(); ++k) {
    if (out.compare(pos, prompt.size(), prompt) != 0)
      mismatch("a prompt", k, out.substr(pos), prompt);
    pos += prompt.size();
    std::size_t next = out.find(prompt, pos);
    if (next == std::string::npos) next = out.size();
    const std::string got = out.substr(pos, next - pos);
    if (k == lines.size()) {
      if (!got.empty()) mismatch("the end", k, got, "");
    } else if (lines[k].known && got != lines[k].text) {
      mismatch("a line's output", k, got, lines[k].text);
    }
    pos = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_width_conversion(data, size);
  if (size == 0) return 0;

  const std::uint8_t pick = data[0];
  std::string input;
  int rejected = 0;
  if (pick & 0x80) input += "0\n", ++rejected;           // no width
  if (pick & 0x40) input += " 214748355\n", ++rejected;  // too wide
  const std::size_t count = sizeof(kWidths) / sizeof(kWidths[0]);
  const std::int32_t width = (pick & 0x20) ? kWidths[pick % count] : kWidths[pick % 10];
  input += std::to_string(width);
  input += (pick & 0x10) ? "\r\n" : "\n";
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  input += rest;

  int fd = memfd_create("session", 0);
  if (fd < 0) std::abort();
  if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
  // The session writes to standard output; catch it in memory.
  int status;
  const std::string out = captured_stdout([&] {
    auto reader = std::make_unique<LineReader>(fd, false);
    status = run_session(*reader);
  });
  close(fd);
  if (status != 0) std::abort();
  check_output(out, rejected, expected_lines(rest, width));
  return 0;
}
