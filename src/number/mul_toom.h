// Pieces shared by the Toom-Cook products (mul_toom3.cpp, mul_toom4.cpp,
// mul_toom32.cpp): the evaluation at 1 and -1 of a number split in three,
// and the passes of the interpolations, which work on values in two's
// complement over a few limbs more than their size (additions and
// subtractions wrap; the exact divisions by powers of 2, by 3 and by 15
// work on that form directly).
#pragma once

#include <cstddef>
#include <cstdint>

#include "number/carry_chain.h"
#include "number/limbs.h"
#include "number/mul_internal.h"

namespace limb::detail::toom {

// r[0..n) = (x - y) / 2 for an even two's complement difference, in one
// pass: the halving of each limb waits only for the next limb's difference.
// r may be x or y.
inline void sub_halve(limb_t* r, const limb_t* x, const limb_t* y, std::size_t n) {
  unsigned char borrow = 0;
  limb_t d;
  borrow = chain::sbb<chain::kFlagCarry>(borrow, x[0], y[0], &d);
  for (std::size_t i = 1; i < n; ++i) {
    limb_t next;
    borrow = chain::sbb<chain::kFlagCarry>(borrow, x[i], y[i], &next);
    r[i - 1] = (d >> 1) | (next << 63);
    d = next;
  }
  r[n - 1] = static_cast<limb_t>(static_cast<std::int64_t>(d) >> 1);
}

// Exact division by a divisor d of B - 1 (3, 15), given bd = (B - 1) / d:
// with the products x * bd taken off the chain, what runs from limb to limb
// is a subtraction with borrow, where Hensel's division by d's inverse
// would wait for a product of the quotient at every limb. For any x the
// quotient is x / d modulo B^n, the value itself when d divides x.
// One step: the limb x in, the running h updated; returns the quotient limb.
inline limb_t divide_step(limb_t x, limb_t bd, limb_t& h) {
  const dlimb_t p = static_cast<dlimb_t>(x) * bd;
  const limb_t lo = static_cast<limb_t>(p), hi = static_cast<limb_t>(p >> 64);
  const limb_t c = h < lo;
  h -= lo;
  const limb_t q = h;
  h -= hi + c;
  return q;
}
constexpr limb_t kThirdOfMax = ~limb_t{0} / 3;
constexpr limb_t kFifteenthOfMax = ~limb_t{0} / 15;

// r[0..n) = (x - y) / 3 for a difference that is a multiple of 3 (mod
// B^n), in one pass. r may be x or y.
inline void sub_third(limb_t* r, const limb_t* x, const limb_t* y, std::size_t n) {
  unsigned char borrow = 0;
  limb_t h = 0;
  for (std::size_t i = 0; i < n; ++i) {
    limb_t d;
    borrow = chain::sbb<chain::kFlagCarry>(borrow, x[i], y[i], &d);
    r[i] = divide_step(d, kThirdOfMax, h);
  }
}

// r[0..n) = r / 15 for r a multiple of 15 (mod B^n).
inline void fifteenth(limb_t* r, std::size_t n) {
  limb_t h = 0;
  for (std::size_t i = 0; i < n; ++i) r[i] = divide_step(r[i], kFifteenthOfMax, h);
}

// r[0..n) = r >> sh (1 <= sh < 64), arithmetic: an exact division by 2^sh
// of a two's complement value.
inline void shift_right_signed(limb_t* r, std::size_t n, int sh) {
  for (std::size_t i = 0; i + 1 < n; ++i) r[i] = (r[i] >> sh) | (r[i + 1] << (64 - sh));
  r[n - 1] = static_cast<limb_t>(static_cast<std::int64_t>(r[n - 1]) >> sh);
}

// r[0..n) -= x[0..xn) << sh (xn < n, 1 <= sh < 64), wrapping; one pass
// over x.
inline void sub_shifted_from(limb_t* r, std::size_t n, const limb_t* x, std::size_t xn, int sh) {
  unsigned char borrow = 0;
  limb_t out = 0;  // the bits x's previous limb shifts into this one
  for (std::size_t i = 0; i < xn; ++i) {
    const limb_t shifted = (x[i] << sh) | out;
    out = x[i] >> (64 - sh);
    borrow = chain::sbb<chain::kFlagCarry>(borrow, r[i], shifted, &r[i]);
  }
  limb_t v;
  borrow = chain::sbb<chain::kFlagCarry>(borrow, r[xn], out, &v);
  r[xn] = v;
  borrow_from(r + xn + 1, n - xn - 1, borrow);
}

inline void negate(limb_t* r, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) r[i] = ~r[i];
  carry_into(r, n, 1);
}

// r[0..n) += x[0..xn) (xn <= n), wrapping.
inline void add_into(limb_t* r, std::size_t n, const limb_t* x, std::size_t xn) {
  carry_into(r + xn, n - xn, add_n(r, r, x, xn));
}
inline void sub_from(limb_t* r, std::size_t n, const limb_t* x, std::size_t xn) {
  borrow_from(r + xn, n - xn, sub_n(r, r, x, xn));
}

// The sums a0 + a1 + a2 into e, |a0 - a1 + a2| into d (both k + 1 limbs)
// and returns 1 if a0 - a1 + a2 is negative. a2 has s <= k limbs.
inline int evaluate_pm1(limb_t* e, limb_t* d, const limb_t* a, std::size_t k, std::size_t s) {
  const std::size_t m = k + 1;
  copy(e, a, k);
  e[k] = 0;
  add_into(e, m, a + 2 * k, s);  // a0 + a2
  int negative = 0;
  if (e[k] == 0 && cmp(e, a + k, k) < 0) {
    sub_n(d, a + k, e, k);
    d[k] = 0;
    negative = 1;
  } else {
    copy(d, e, m);
    sub_from(d, m, a + k, k);
  }
  add_into(e, m, a + k, k);
  return negative;
}

}  // namespace limb::detail::toom
