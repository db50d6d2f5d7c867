// The methods that only long operands reach, each in a target of its own
// (one mode of this file, chosen when it is built), with sizes just above
// the method's crossover on this processor's path: every run there costs
// thousands of times one at the small widths.
//
//   LARGE_FUZZ_DIVIDE   limb::div_qr and div_qr_in_place by divide and
//                       conquer: divisors of kDivideConquerLimbs limbs up to
//                       newton_limbs(path) or 1500, quotients of 40 limbs to
//                       twice the divisor, on a transform path this
//                       processor runs (the input chooses which).
//   LARGE_FUZZ_NEWTON   the same through a Newton reciprocal on a vector
//                       path: divisors of newton_limbs(path) and up to 511
//                       more, quotients of half the divisor to two and a
//                       half times it (several blocks); its remainders are
//                       products mod B^N - 1.
//   LARGE_FUZZ_WRAP     products mod B^L - 1 on a transform path this
//                       processor runs (the input chooses which, the best
//                       one when it cannot), at the lengths ntt_wrap_length_path
//                       gives, the smaller operand from the path's threshold
//                       on; and low products through a factor transformed
//                       once (the reader's joins).
//   LARGE_FUZZ_DECIMAL  num_to_decimal, num_print_decimal, num_from_decimal
//                       at widths of 800 bytes (where reading joins halves)
//                       to 8 reciprocal_power_limbs(path) + 500 limbs: from
//                       about half of that the writer divides by powers of
//                       ten through their reciprocals, in quarter blocks,
//                       then also in whole and half ones; and reading at
//                       widths of 9 to 128 bytes, by the short widths'
//                       readers and the rows.
//
// Everything is checked against GMP, buffers are blocks of their exact size
// (scratch too, filled with garbage), and inputs must stay as they were.
//
// Input layout: two sizes of two bytes each (s and t), the shapes of the
// two operands (see fuzz::shaped; bit 6 of a divisor's makes it a power of
// ten without its zero limbs, as the decimal writer divides by; the top
// bits of b's choose the path in the wrap target), one more byte u (whose
// low bits choose the path in the division targets), then
// the operands' bytes, split in the middle.
#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "gmp_oracle.h"
#include "number/divide.h"
#include "number/limbs.h"
#include "number/ntt.h"
#include "number/num.h"
#include "number/radix.h"
#include "number/scratch.h"
#include "number/tuning.h"

namespace {

using fuzz::Array;
using fuzz::fail;
using limb::limb_t;
using Limbs = std::vector<limb_t>;

Limbs to_limbs(const Bytes& b) {
  Limbs x((b.size() + 7) / 8, 0);
  std::memcpy(x.data(), b.data(), b.size());
  return x;
}

// The limbs as a GMP number, and a GMP number (below B^n) as n limbs.
void set(Z& z, const limb_t* x, std::size_t n) { mpz_import(z.v, n, -1, 8, 0, 0, x); }
Limbs limbs_of(const Z& z, std::size_t n) {
  Limbs x(n, 0);
  if (mpz_sizeinbase(z.v, 256) > 8 * n && mpz_sgn(z.v) != 0) std::abort();
  mpz_export(x.data(), nullptr, -1, 8, 0, 0, z.v);
  return x;
}

// An exact-size block holding x, or n limbs of garbage.
Array<limb_t> block(const Limbs& x) {
  Array<limb_t> b(x.size());
  std::copy(x.begin(), x.end(), b.get());
  return b;
}
Array<limb_t> garbage(std::size_t n) {
  Array<limb_t> b(n);
  std::fill(b.get(), b.get() + n, 0xA7A7A7A7A7A7A7A7ull);
  return b;
}
bool holds(const Array<limb_t>& b, const Limbs& x, std::size_t n) {
  return std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), b.get());
}

// The power 10^k without its zero limbs (floor(k / 64) of them), as the
// decimal writer divides by, of bn limbs: k the largest that fits, less
// `down`.
Limbs power_of_ten_divisor(std::size_t bn, std::size_t down) {
  Z p;
  auto bits = [&](std::size_t k) {
    mpz_ui_pow_ui(p.v, 10, k);
    mpz_fdiv_q_2exp(p.v, p.v, 64 * (k / 64));
    return mpz_sizeinbase(p.v, 2);
  };
  // 10^k has k log2(10) bits, of which about k are the zero limbs' bits.
  std::size_t k = static_cast<std::size_t>(64.0 * static_cast<double>(bn) / 2.3219) + 64;
  // Not monotonic in k: each multiple of 64 below k drops a zero limb less.
  while (k > 1 && bits(k) > 64 * bn) --k;
  k -= std::min(down, k - 1);
  while (k > 1 && bits(k) > 64 * bn) --k;
  return limbs_of(p, bn);
}

// Operands of an and bn limbs from the input's bytes. A divisor's top limb
// is made non-zero when its shape left it zero, and bit 6 of its shape
// makes it a power of ten without its zero limbs instead.
struct Operands {
  Limbs a, b;
};
[[maybe_unused]] Operands operands(const std::uint8_t* data, std::size_t size, std::size_t an,
                                   std::size_t bn, unsigned shape_a, unsigned shape_b,
                                   bool divisor) {
  const std::size_t half = size / 2;
  Operands o{to_limbs(fuzz::shaped(data, half, 8 * an, shape_a)),
             to_limbs(fuzz::shaped(data + half, size - half, 8 * bn, shape_b, divisor ? 19 : 0))};
  if (divisor && (shape_b & 0x40))
    o.b = power_of_ten_divisor(bn, size > half ? data[half] % 16 : 0);
  if (divisor && o.b[bn - 1] == 0) o.b[bn - 1] = 1;
  return o;
}

// a / b both ways limb::divide offers: with the remainder apart, and left
// in the dividend's limbs.
[[maybe_unused]] void check_division(const Limbs& a, const Limbs& b, limb::TransformPath path) {
  const std::size_t an = a.size(), bn = b.size(), qn = an - bn + 1;
  Z za, zb, q, r;
  set(za, a.data(), an);
  set(zb, b.data(), bn);
  mpz_fdiv_qr(q.v, r.v, za.v, zb.v);
  const Limbs want_q = limbs_of(q, qn), want_r = limbs_of(r, bn);

  Array<limb_t> x = block(a), y = block(b), qp = garbage(qn), rp = garbage(bn);
  const std::size_t work_n = limb::div_qr_work_size(an, bn, path);
  Array<limb_t> work = garbage(work_n);
  limb::div_qr(qp.get(), rp.get(), x.get(), an, y.get(), bn,
               limb::Scratch(work.get(), work_n, path));
  if (!holds(qp, want_q, qn) || !holds(rp, want_r, bn)) fail("div_qr", an);
  if (!holds(x, a, an) || !holds(y, b, bn)) fail("div_qr (its operands)", an);

  Array<limb_t> in_place = garbage(an + 1), q2 = garbage(qn);
  std::copy(a.begin(), a.end(), in_place.get());
  const std::size_t work2_n = limb::div_qr_in_place_work_size(an, bn, path);
  Array<limb_t> work2 = garbage(work2_n);
  limb::div_qr_in_place(q2.get(), in_place.get(), an, y.get(), bn,
                        limb::Scratch(work2.get(), work2_n, path));
  if (!holds(q2, want_q, qn) || !holds(in_place, want_r, bn)) fail("div_qr_in_place", an);
  if (!holds(y, b, bn)) fail("div_qr_in_place (its divisor)", an);
}

// Products on transform path `path`: mod B^L - 1, and the low rn limbs
// through b transformed once, for the sizes s, t and u choose.
[[maybe_unused]] void check_wrap(limb::TransformPath path, std::size_t s, std::size_t t, unsigned u,
                                 const std::uint8_t* data, std::size_t size, unsigned shape_a,
                                 unsigned shape_b) {
  using namespace limb::detail;
  const std::size_t threshold = limb::ntt_threshold(path);
  const std::size_t longer = threshold + s % 1024;
  const std::size_t shorter = threshold + t % (longer + 2 - threshold);
  const bool swap = (s >> 15) & 1;
  const std::size_t an = swap ? shorter : longer, bn = swap ? longer : shorter;
  const std::size_t top = std::max(an, bn);
  const std::size_t L = ntt_wrap_length_path(path, top + 2 + u * top / 256, SIZE_MAX, an, bn);
  const Operands o = operands(data, size, an, bn, shape_a, shape_b, false);
  Z za, zb, p;
  set(za, o.a.data(), an);
  set(zb, o.b.data(), bn);
  mpz_mul(p.v, za.v, zb.v);
  Array<limb_t> x = block(o.a), y = block(o.b);

  // The low rn limbs, rn from the longer operand's length to the whole product.
  const std::size_t rn = top + (u * (an + bn - top)) / 255;
  {
    Z low;
    mpz_fdiv_r_2exp(low.v, p.v, 64 * rn);
    const Limbs want = limbs_of(low, rn);
    PreparedFactor pf;
    Array<limb_t> store = garbage(ntt_prepare_size(path, rn, an, bn));
    const std::size_t prep_n = ntt_prepare_work_size(path, rn, an, bn);
    Array<limb_t> prep = garbage(prep_n);
    ntt_prepare(path, pf, store.get(), rn, an, y.get(), bn,
                limb::Scratch(prep.get(), prep_n, path));
    const std::size_t work_n = ntt_mul_path_work_size(path, rn, an, bn);
    Array<limb_t> r = garbage(rn), work = garbage(work_n);
    ntt_mul_prepared(r.get(), rn, x.get(), an, pf, limb::Scratch(work.get(), work_n, path));
    if (!holds(r, want, rn)) fail("ntt_mul_prepared", rn);
    if (!holds(x, o.a, an) || !holds(y, o.b, bn)) fail("ntt_mul_prepared (its operands)", rn);
  }
  if (L == 0) return;  // no wrapped product is shorter than the whole one

  Z m, want_z;
  mpz_ui_pow_ui(m.v, 2, 64 * L);
  mpz_sub_ui(m.v, m.v, 1);
  mpz_fdiv_r(want_z.v, p.v, m.v);
  const Limbs want = limbs_of(want_z, L), all_ones(L, ~limb_t{0});
  auto right = [&](const Array<limb_t>& r, const Limbs& w) {
    // B^L - 1 may stand for zero.
    return holds(r, w, L) || (mpz_sgn(want_z.v) == 0 && holds(r, all_ones, L));
  };
  const std::size_t work_n = ntt_mul_wrap_path_work_size(path, L);
  {
    Array<limb_t> r = garbage(L), work = garbage(work_n);
    ntt_mul_wrap_path(path, r.get(), L, x.get(), an, y.get(), bn,
                      limb::Scratch(work.get(), work_n, path));
    if (!right(r, want)) fail("ntt_mul_wrap_path", L);
    if (!holds(x, o.a, an) || !holds(y, o.b, bn)) fail("ntt_mul_wrap_path (its operands)", L);
  }
}

[[maybe_unused]] std::string decimal(const Bytes& x) { return Z(x).str(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const std::size_t s = data[0] | static_cast<std::size_t>(data[1]) << 8;
  const std::size_t t = data[2] | static_cast<std::size_t>(data[3]) << 8;
  const unsigned shape_a = data[4], shape_b = data[5], u = data[6];
  data += 7;
  size -= 7;
  // The path from the low bits of u in the divisions, from the top bits of
  // b's shape in the products: the fastest, or the scalar, AVX2 or IFMA one
  // where this processor runs it (Newton's division only on the vector
  // paths: the scalar path's crossover is far beyond what a run here can
  // afford).
  using limb::TransformPath;
  const TransformPath fastest = num_fastest_path();
  const TransformPath paths[] = {fastest, TransformPath::scalar, TransformPath::avx2,
                                 TransformPath::ifma};
#if defined(LARGE_FUZZ_DIVIDE) || defined(LARGE_FUZZ_NEWTON)
  TransformPath path = paths[u & 3];
#else
  TransformPath path = paths[shape_b >> 6];
#endif
  if (!limb::detail::transform_path_available(path)) path = fastest;
#if defined(LARGE_FUZZ_DIVIDE) || defined(LARGE_FUZZ_NEWTON)
#ifdef LARGE_FUZZ_DIVIDE
  // Below Newton's crossover, and no further than where the vector paths
  // have it.
  const std::size_t below = std::min<std::size_t>(limb::newton_limbs(path), 1500);
  const std::size_t bn = limb::kDivideConquerLimbs + s % (below - limb::kDivideConquerLimbs);
  const std::size_t qn = limb::kDivideConquerLimbs + t % (2 * bn);
#else
  if (path == TransformPath::scalar) path = fastest;
  if (path == TransformPath::scalar) return 0;  // no vector path here
  const std::size_t bn = limb::newton_limbs(path) + s % 512;
  const std::size_t qn = bn / 2 + t % (2 * bn);
#endif
  const Operands o = operands(data, size, bn + qn - 1, bn, shape_a, shape_b, true);
  check_division(o.a, o.b, path);
#elif defined(LARGE_FUZZ_WRAP)
  check_wrap(path, s, t, u, data, size, shape_a, shape_b);
#elif defined(LARGE_FUZZ_DECIMAL)
  (void)path;  // the conversions take the fastest path here; the unit tests take each
  const std::size_t w = 800 + s % (8 * (8 * limb::reciprocal_power_limbs(fastest) + 500));
  const std::size_t half = size / 2;
  const Bytes a = fuzz::shaped(data, half, w, shape_a);
  fuzz::check_decimal(a, w, data, size);
  // A run of leading zeros, a's digits and b's: longer than the width
  // holds, so reading takes it in segments.
  const Bytes b = fuzz::shaped(data + half, size - half, w, shape_b);
  fuzz::check_reading(std::string(t % 64, '0') + decimal(a) + decimal(b),
                      static_cast<char>(u >= '0' && u <= '9' ? u + 10 : u), w,
                      "num_from_decimal of two numbers' digits");
  // The short widths' readers (two limbs in a double word, three and four
  // in registers, the rows in the destination or in scratch) on a prefix
  // of b's digits of any length around their chunks.
  const auto stop = static_cast<char>(shape_a >= '0' && shape_a <= '9' ? shape_a + 10 : shape_a);
  fuzz::check_reading(decimal(b).substr(0, 1 + t % 200), stop, 9 + u % 120,
                      "num_from_decimal at a short width");
#else
#error "build with one of the LARGE_FUZZ_ modes"
#endif
  return 0;
}
