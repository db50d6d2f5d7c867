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

#include "fuzz_common.h"
#include "gmp_oracle.h"
#include "number/num.h"

namespace {

using fuzz::Block;
using fuzz::fail;
using fuzz::garbage;
using fuzz::shaped;

#ifdef NUMBER_FUZZ_WIDE
constexpr bool kWide = true;
constexpr std::size_t kMinWidth = 12800;
constexpr std::size_t kWidths = 3200;
#else
constexpr bool kWide = false;
constexpr std::size_t kMinWidth = 1;
constexpr std::size_t kWidths = 384;
#endif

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
  fuzz::check_decimal(a, w, data, size);
  return 0;
}
