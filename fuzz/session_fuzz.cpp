// Arbitrary bytes as a whole session: the driver reads them as its standard
// input, evaluates every line and prints to /dev/null. The sanitizers catch
// any crash or any read outside a block; the width line conversion is
// checked against a plain reference on the way.
//
// The first byte picks the session's width (bounded, so every input runs
// fast) and which rejected width lines come before it; the rest is the
// input that follows the width line, byte for byte.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "driver/line_reader.h"
#include "driver/session.h"

namespace {

// Widths around the word size, the evaluator's inline pool (2048 bytes) and
// a few odd ones; small widths are the most frequent.
constexpr std::int32_t kWidths[] = {1,   2,   3,   4,   5,    7,    8,    9,    15,  16,  17,
                                    24,  31,  33,  63,  64,   65,   100,  127,  255, 256, 257,
                                    300, 511, 682, 683, 1000, 2047, 2048, 2049, 4097};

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Results are not compared here, only computed.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_width_conversion(data, size);
  if (size == 0) return 0;

  const std::uint8_t pick = data[0];
  std::string input;
  if (pick & 0x80) input += "0\n";           // rejected: no width
  if (pick & 0x40) input += " 214748355\n";  // rejected: too wide
  const std::size_t count = sizeof(kWidths) / sizeof(kWidths[0]);
  const std::int32_t width = (pick & 0x20) ? kWidths[pick % count] : kWidths[pick % 10];
  input += std::to_string(width);
  input += (pick & 0x10) ? "\r\n" : "\n";
  input.append(reinterpret_cast<const char*>(data + 1), size - 1);

  int fd = memfd_create("session", 0);
  if (fd < 0) std::abort();
  if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
  {
    auto reader = std::make_unique<LineReader>(fd, false);
    if (run_session(*reader) != 0) std::abort();
  }
  close(fd);
  return 0;
}
