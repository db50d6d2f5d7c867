// What the number targets share: exact-size blocks, operands shaped from
// the fuzzer's bytes, and the decimal checks against GMP.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gmp_oracle.h"
#include "number/num.h"
#include "stdout_capture.h"

namespace fuzz {

// A heap block of exactly n elements, so the sanitizer sees its edges.
template <class T>
struct Array {
  explicit Array(std::size_t n) : p(new T[n]), size(n) {}
  T* get() { return p.get(); }
  const T* get() const { return p.get(); }
  std::unique_ptr<T[]> p;
  std::size_t size;
};

struct Block : Array<std::uint8_t> {
  explicit Block(std::size_t n) : Array(n) {}
  Block(const Bytes& b) : Block(b.size()) { std::memcpy(p.get(), b.data(), size); }
  Bytes bytes() const { return Bytes(p.get(), p.get() + size); }
};

[[noreturn]] inline void fail(const char* what, std::size_t width) {
  std::fprintf(stderr, "%s differs from the oracle at width %zu\n", what, width);
  std::abort();
}

inline Block garbage(std::size_t width) {
  Block g(width);
  std::memset(g.get(), 0xA7, width);
  return g;
}

// An operand of `width` bytes made from the bytes data[0..n) and `shape`.
// Bits 0-1 say what fills the bytes the data leaves: zeros, ones, copies of
// the data, or a fixed pattern; bit 2 puts the data at the top of the
// number instead of the bottom. Together they give long runs of 0 and 1
// bits, all ones, powers of two and small values in wide numbers.
// Bit 3 takes a power of ten instead, 10^k < 256^width: with an odd first
// byte one of the powers 10^(19 2^j) that decimal conversion divides and
// multiplies by, else one in the top eighth of the width's digits, k from
// the data (or, with `span` given, one of the `span` highest that fit: 19
// keeps a divisor's top limb non-zero). Bits 4-5 then add one (1) or
// subtract one (2), modulo 256^width, so every shape also comes one off
// itself.
inline Bytes shaped(const std::uint8_t* data, std::size_t n, std::size_t width, unsigned shape,
                    std::size_t span = 0) {
  Bytes x(width, 0);
  if (shape & 8) {
    Z top, p;
    mpz_ui_pow_ui(top.v, 2, 8 * width);
    // 10^kmax < 256^width (the digit count GMP reports may be one high).
    const std::size_t digits = mpz_sizeinbase(top.v, 10);
    const std::size_t kmax = digits >= 2 ? digits - 2 : 0;
    const std::size_t sel = n >= 3 ? data[1] | static_cast<std::size_t>(data[2]) << 8 : 0;
    std::size_t k;
    if (n > 0 && (data[0] & 1)) {
      k = 19;
      while (2 * k <= kmax) k *= 2;
      for (std::size_t down = sel % 4; down > 0 && k > 19; --down) k /= 2;
      if (k > kmax) k = kmax;
    } else {
      if (span == 0) span = kmax / 8 + 1;
      k = kmax - sel % (span < kmax ? span : kmax + 1);
    }
    mpz_ui_pow_ui(p.v, 10, k);
    x = p.bytes(width);
  } else {
    const std::size_t len = n < width ? n : width;
    const std::size_t at = (shape & 4) ? width - len : 0;
    std::memcpy(x.data() + at, data, len);
    for (std::size_t i = 0; i < width; ++i) {
      if (i >= at && i < at + len) continue;
      switch (shape & 3) {
        case 0:
          break;
        case 1:
          x[i] = 0xFF;
          break;
        case 2:
          x[i] = len ? data[i % len] : 0x5A;
          break;
        default:
          x[i] = static_cast<std::uint8_t>(i * 37 + 11);
          break;
      }
    }
  }
  const unsigned delta = (shape >> 4) & 3;
  if (delta == 1) {
    for (std::size_t i = 0; i < width && ++x[i] == 0; ++i) {
    }
  } else if (delta == 2) {
    for (std::size_t i = 0; i < width && x[i]-- == 0; ++i) {
    }
  }
  return x;
}

// Reads `text` (a run of digits, with a byte after it that must stop the
// reading) at width w, its end found and its length given, and compares
// with GMP.
inline void check_reading(const std::string& digits, char stop, std::size_t w, const char* what) {
  const auto width = static_cast<std::int32_t>(w);
  std::unique_ptr<char[]> run(new char[digits.size() + 1]);
  std::memcpy(run.get(), digits.data(), digits.size());
  run[digits.size()] = stop;
  Block value = garbage(w);
  if (num_from_decimal(run.get(), value.get(), width) != run.get() + digits.size()) fail(what, w);
  Z z;
  if (digits.empty()) {
    mpz_set_ui(z.v, 0);
  } else {
    mpz_set_str(z.v, digits.c_str(), 10);
  }
  if (value.bytes() != z.bytes(w)) fail(what, w);
  // The same run with its length given, in a block of exactly that length.
  std::unique_ptr<char[]> exact(new char[digits.size()]);
  std::memcpy(exact.get(), digits.data(), digits.size());
  Block again = garbage(w);
  num_from_decimal_run(exact.get(), digits.size(), again.get(), width);
  if (again.bytes() != z.bytes(w)) fail(what, w);
}

// Writing, printing and reading back the number a of width w, and reading
// the data as a run of digits longer than the width holds.
inline void check_decimal(const Bytes& a, std::size_t w, const std::uint8_t* data,
                          std::size_t size) {
  const auto width = static_cast<std::int32_t>(w);
  Z za(a);
  const std::string want = za.str();
  // Writing.
  const std::size_t cap = num_decimal_capacity(width);
  std::unique_ptr<char[]> text(new char[cap]);
  Block in(a);
  std::size_t len = num_to_decimal(in.get(), width, text.get());
  if (std::string(text.get(), len) != want) fail("num_to_decimal", w);
  if (in.bytes() != a) fail("num_to_decimal (its input)", w);
  // The same digits on standard output, and nothing else.
  const std::string printed_text = captured_stdout([&] { num_print_decimal(in.get(), width); });
  if (printed_text != want) fail("num_print_decimal", w);
  if (in.bytes() != a) fail("num_print_decimal (its input)", w);
  // Reading back, with a terminator that must stop it.
  check_reading(want, static_cast<char>(size ? ('9' + 1 + data[0] % 200) : '\n'), w,
                "num_from_decimal round trip");
  // Reading the raw input as a run of digits, longer than the width holds.
  std::string digits;
  for (std::size_t i = 0; i < size; ++i) digits += static_cast<char>('0' + data[i] % 10);
  digits += "9999999999999999999999999";
  check_reading(digits, '\0', w, "num_from_decimal of a long run");
}

}  // namespace fuzz
