// The number routines against GMP at widths from 1 to 384 bytes. Each
// input gives a width and two operands; every routine runs on them and every
// result, carry and borrow is compared with GMP, together with the rules for
// each buffer: outputs ignore what they held, inputs stay as they were, the
// first factor of num_mul ends at zero. Every buffer is a block of its exact
// size, so a read or write outside it is caught by the sanitizer.
//
// Built with NUMBER_FUZZ_WIDE (the target number_wide_fuzz), the widths are
// 12800 to 15999 bytes instead, around 1600 and 1800 limbs where the product
// and the short product change method, and only addition, subtraction and
// multiplication are checked: at these widths every run is thousands of
// times slower, so the two ranges are fuzzed apart.
//
// Input layout: two bytes of width, one byte of flags, then the bytes of the
// two operands (split in the middle). An operand shorter than the width is
// filled up with zeros, ones or copies of itself, and may sit at the top of
// the number instead of the bottom, which gives long runs of 0 and 1 bits
// and divisors of every length.
#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gmp_oracle.h"
#include "number/num.h"

namespace {

#ifdef NUMBER_FUZZ_WIDE
constexpr bool kWide = true;
constexpr std::size_t kMinWidth = 12800;
constexpr std::size_t kWidths = 3200;
#else
constexpr bool kWide = false;
constexpr std::size_t kMinWidth = 1;
constexpr std::size_t kWidths = 384;
#endif

// A heap block of exactly n bytes, so the sanitizer sees its edges.
struct Block {
  explicit Block(std::size_t n) : p(new std::uint8_t[n]), size(n) {}
  Block(const Bytes& b) : Block(b.size()) { std::memcpy(p.get(), b.data(), size); }
  Bytes bytes() const { return Bytes(p.get(), p.get() + size); }
  std::uint8_t* get() { return p.get(); }
  std::unique_ptr<std::uint8_t[]> p;
  std::size_t size;
};

void fail(const char* what, std::size_t width) {
  std::fprintf(stderr, "%s differs from the oracle at width %zu\n", what, width);
  std::abort();
}

Bytes shaped(const std::uint8_t* data, std::size_t n, std::size_t width, unsigned flags) {
  Bytes x(width, 0);
  std::size_t len = n < width ? n : width;
  std::size_t at = (flags & 4) ? width - len : 0;
  std::memcpy(x.data() + at, data, len);
  for (std::size_t i = 0; i < width; ++i) {
    if (i >= at && i < at + len) continue;
    switch (flags & 3) {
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
  return x;
}

Block garbage(std::size_t width) {
  Block g(width);
  std::memset(g.get(), 0xA7, width);
  return g;
}

void check_decimal(const Bytes& a, std::size_t w, const std::uint8_t* data, std::size_t size) {
  const auto width = static_cast<std::int32_t>(w);
  Z za(a);
  // Writing.
  const std::size_t cap = num_decimal_capacity(width);
  std::unique_ptr<char[]> text(new char[cap]);
  Block in(a);
  std::size_t len = num_to_decimal(in.get(), width, text.get());
  if (std::string(text.get(), len) != za.str()) fail("num_to_decimal", w);
  if (in.bytes() != a) fail("num_to_decimal (its input)", w);
  // The same digits on standard output, and nothing else.
  char* printed = nullptr;
  std::size_t printed_len = 0;
  FILE* captured = open_memstream(&printed, &printed_len);
  if (captured == nullptr) std::abort();
  FILE* const saved = stdout;
  stdout = captured;
  num_print_decimal(in.get(), width);
  stdout = saved;
  std::fclose(captured);
  const std::string printed_text(printed, printed_len);
  std::free(printed);
  if (printed_text != za.str()) fail("num_print_decimal", w);
  if (in.bytes() != a) fail("num_print_decimal (its input)", w);
  // Reading back, with a terminator that must stop it.
  std::unique_ptr<char[]> line(new char[len + 1]);
  std::memcpy(line.get(), text.get(), len);
  line[len] = static_cast<char>(size ? ('9' + 1 + data[0] % 200) : '\n');
  Block back = garbage(w);
  if (num_from_decimal(line.get(), back.get(), width) != line.get() + len)
    fail("num_from_decimal cursor", w);
  if (back.bytes() != a) fail("num_from_decimal round trip", w);
  // Reading the raw input as a run of digits, longer than the width holds.
  std::string digits;
  for (std::size_t i = 0; i < size; ++i) digits += static_cast<char>('0' + data[i] % 10);
  digits += "9999999999999999999999999";
  std::unique_ptr<char[]> run(new char[digits.size() + 1]);
  std::memcpy(run.get(), digits.c_str(), digits.size() + 1);
  Block value = garbage(w);
  if (num_from_decimal(run.get(), value.get(), width) != run.get() + digits.size())
    fail("num_from_decimal cursor on a long run", w);
  Z z;
  mpz_set_str(z.v, digits.c_str(), 10);
  if (value.bytes() != z.bytes(w)) fail("num_from_decimal of a long run", w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned flags = data[2];
  const std::size_t raw = data[0] | static_cast<std::size_t>(data[1]) << 8;
  const std::size_t w = kMinWidth + raw % kWidths;
  data += 3;
  size -= 3;
  const std::size_t half = size / 2;
  const Bytes a = shaped(data, half, w, flags & 7);
  const Bytes b = shaped(data + half, size - half, w, (flags >> 3) & 7);
  const auto width = static_cast<std::int32_t>(w);
  const int carry_in = (flags >> 6) & 1;
  Z za(a), zb(b);

  {  // Addition and subtraction, and both with one buffer in both roles.
    Z sum, diff;
    mpz_add(sum.v, za.v, zb.v);
    mpz_add_ui(sum.v, sum.v, static_cast<unsigned long>(carry_in));
    mpz_sub(diff.v, za.v, zb.v);
    Block d(a), s(b);
    int carry = num_add(d.get(), s.get(), width, carry_in);
    if (d.bytes() != sum.bytes(w) || s.bytes() != b) fail("num_add", w);
    if (carry != (mpz_sizeinbase(sum.v, 2) > 8 * w && mpz_sgn(sum.v) != 0 ? 1 : 0))
      fail("num_add carry", w);
    Block e(a);
    int borrow = num_sub(e.get(), s.get(), width);
    if (e.bytes() != diff.bytes(w) || s.bytes() != b) fail("num_sub", w);
    if (borrow != (mpz_sgn(diff.v) < 0 ? 1 : 0)) fail("num_sub borrow", w);

    Block twice(a);
    carry = num_add(twice.get(), twice.get(), width, carry_in);
    Z t;
    mpz_mul_2exp(t.v, za.v, 1);
    mpz_add_ui(t.v, t.v, static_cast<unsigned long>(carry_in));
    if (twice.bytes() != t.bytes(w) || carry != a[w - 1] >> 7) fail("num_add to itself", w);
    Block self(a);
    if (num_sub(self.get(), self.get(), width) != 0 || self.bytes() != Bytes(w, 0))
      fail("num_sub from itself", w);
  }
  {  // Multiplication.
    Z p;
    mpz_mul(p.v, za.v, zb.v);
    Block x(a), y(b), product = garbage(w);
    num_mul(x.get(), y.get(), product.get(), width);
    if (product.bytes() != p.bytes(w)) fail("num_mul", w);
    if (x.bytes() != Bytes(w, 0) || y.bytes() != b) fail("num_mul (its operands)", w);
  }
  if (kWide) return 0;
  {  // Division, both ways round.
    for (int k = 0; k < 2; ++k) {
      const Bytes& n = k ? b : a;
      const Bytes& d = k ? a : b;
      Z zn(n), zd(d), q, r;
      Block x(n), y(d), rem = garbage(w);
      num_divmod(x.get(), y.get(), rem.get(), width);
      if (y.bytes() != d) fail("num_divmod (its divisor)", w);
      if (mpz_sgn(zd.v) == 0) {
        if (x.bytes() != Bytes(w, 0xFF) || rem.bytes() != n) fail("num_divmod by zero", w);
      } else {
        mpz_fdiv_qr(q.v, r.v, zn.v, zd.v);
        if (x.bytes() != q.bytes(w) || rem.bytes() != r.bytes(w)) fail("num_divmod", w);
      }
    }
  }
  check_decimal(a, w, data, size);
  return 0;
}
