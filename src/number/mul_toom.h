// Pieces shared by the Toom-Cook products (mul_toom3.cpp, mul_toom4.cpp,
// mul_toom32.cpp, mul_toom42.cpp): the evaluations at 1 and -1 of a
// number split in four, three or two, the interpolations of Toom-3 and
// Toom-4x2 (five points) and of Toom-4 (seven), and their passes, which
// work on values in two's complement over a few limbs more than their size
// (additions and subtractions wrap; the exact divisions by powers of 2, by
// 3 and by 15 work on that form directly).
#pragma once

#include <algorithm>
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

// Sets d = |x - y| for x, y of m limbs; returns 1 if x < y.
inline int abs_diff_n(limb_t* d, const limb_t* x, const limb_t* y, std::size_t m) {
  if (cmp(x, y, m) < 0) {
    sub_n(d, y, x, m);
    return 1;
  }
  sub_n(d, x, y, m);
  return 0;
}

// e = a(1) and d = |a(-1)| (k + 1 limbs each) for a in four pieces of k
// limbs, the top one of s, from its even part a0 + a2, left in `even`,
// and its odd part a1 + a3, left in `odd` (k + 1 limbs each); returns 1
// if a(-1) is negative.
inline int evaluate_pm1_four(limb_t* e, limb_t* d, limb_t* even, limb_t* odd, const limb_t* a,
                             std::size_t k, std::size_t s) {
  const std::size_t m = k + 1;
  even[k] = add_n(even, a, a + 2 * k, k);
  copy(odd, a + k, k);
  odd[k] = 0;
  add_into(odd, m, a + 3 * k, s);
  const int negative = abs_diff_n(d, even, odd, m);
  add_n(e, even, odd, m);
  return negative;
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

// e = b0 + b1 and d = |b0 - b1|, both k + 1 limbs (d's top limb zero), of
// b split in two pieces of k limbs, the top one of t <= k; returns 1 if
// b0 - b1 is negative.
inline int evaluate_pm1_two(limb_t* e, limb_t* d, const limb_t* b, std::size_t k, std::size_t t) {
  copy(e, b, k);
  e[k] = 0;
  add_into(e, k + 1, b + k, t);
  d[k] = 0;
  if (normalized(b + t, k - t) == 0 && cmp(b, b + k, t) < 0) {
    sub_n(d, b + k, b, t);
    zero(d + t, k - t);  // b0's limbs above t are zero
    return 1;
  }
  copy(d, b, k);
  sub_from(d, k, b + k, t);
  return 0;
}

// The last step of an interpolation: r = v0 + r1 X + ... + vinf X^d in
// X = B^k, with v0 in r[0..2k) and vinf from r[d k) on already, and the
// inner coefficients c[i - 1] = r_i for 0 < i < d (d even), each of
// L = 2k + 2 limbs. All are non-negative now and their sum is the product
// r[0..rn), so limbs past its length are zero. The even ones fill the gap
// between v0 and vinf, each reaching two limbs beyond its place; the odd
// ones are added over the joins.
template <std::size_t kInner>
inline void place_inner(limb_t* r, std::size_t rn, std::size_t k,
                        const limb_t* const (&c)[kInner]) {
  constexpr std::size_t d = kInner + 1;
  const std::size_t L = 2 * k + 2;
  for (std::size_t i = 2; i < d; i += 2) copy(r + i * k, c[i - 1], 2 * k);
  for (std::size_t i = 2; i < d; i += 2)
    add_into(r + (i + 2) * k, rn - (i + 2) * k, c[i - 1] + 2 * k, 2);
  for (std::size_t i = 1; i < d; i += 2)
    add_into(r + i * k, rn - i * k, c[i - 1], std::min(L, rn - i * k));
}

// The product r[0..rn) of degree four in X = B^k from its values at 0
// (already in r[0..2k)), infinity (already in r[4k..4k+vn), vn <= 2k), 1,
// -1 and 2 (v1, vm1, v2, two's complement over L = 2k + 2 limbs, vm1
// already negated where v(-1) is negative); v1, vm1 and v2 are
// overwritten. rn >= 4k + 2 and the product is below B^rn.
inline void interpolate5(limb_t* r, std::size_t rn, std::size_t k, std::size_t vn, limb_t* v1,
                         limb_t* vm1, limb_t* v2) {
  const std::size_t L = 2 * k + 2;
  const limb_t* v0 = r;
  const limb_t* vinf = r + 4 * k;
  // With p = r0 + r1 X + ... + r4 X^4 and v(x) = p(x):
  // (v2 - vm1) / 3 = r1 + r2 + 3 r3 + 5 r4; (v1 - vm1) / 2 = r1 + r3;
  // v1 - v0 = r1 + r2 + r3 + r4; and so on down to r1, r2, r3 alone.
  sub_third(v2, v2, vm1, L);
  sub_halve(vm1, v1, vm1, L);  // r1 + r3
  sub_from(v1, L, v0, 2 * k);
  sub_halve(v2, v2, v1, L);  // r3 + 2 r4
  sub_n(v1, v1, vm1, L);
  sub_from(v1, L, vinf, vn);              // r2
  sub_shifted_from(v2, L, vinf, vn, 1);   // r3
  sub_n(vm1, vm1, v2, L);                 // r1
  const limb_t* inner[] = {vm1, v1, v2};  // r1, r2, r3
  place_inner(r, rn, k, inner);
}

// Given v = p(x) and w = |p(-x)| over L limbs, p(-x) negative where
// `negative` says, leaves (v - w) / 2 in w and (v + w) / 2 in v, and sets
// *even and *odd to where p(x)'s even part (p(x) + p(-x)) / 2 and its odd
// part (p(x) - p(-x)) / 2 are.
inline void split_parts(limb_t* v, limb_t* w, std::size_t L, int negative, limb_t** even,
                        limb_t** odd) {
  sub_halve(w, v, w, L);  // (v - |w|) / 2
  sub_n(v, v, w, L);      // (v + |w|) / 2
  *even = negative ? w : v;
  *odd = negative ? v : w;
}

// The product r[0..rn) of degree six in X = B^k from its values at 0
// (already in r[0..2k)), infinity (already in r[6k..6k+vn), vn <= 2k), 1,
// -1, 2, -2 and 1/2 (v1, vm1, v2, vm2 and vh = 2^6 p(1/2), L = 2k + 2 limbs
// each; vm1 and vm2 are the magnitudes of p(-1) and p(-2), bits 0 and 1 of
// `signs` set where those are negative); the five are overwritten.
// rn >= 6k + 2 and the product is below B^rn.
//
// Each pair of opposite points splits into its even and odd coefficients:
//   (v1 + v-1) / 2 = r0 + r2 + r4 + r6,    (v1 - v-1) / 2 = r1 + r3 + r5,
//   (v2 + v-2) / 2 = r0 + 4 r2 + 16 r4 + 64 r6, (v2 - v-2) / 4 = r1 + 4 r3 + 16 r5,
// the even ones giving r2 and r4 at once, and the point 1/2 a third
// equation for the odd ones. Intermediate values may be negative, in two's
// complement over the L limbs.
inline void interpolate7(limb_t* r, std::size_t rn, std::size_t k, std::size_t vn, limb_t* v1,
                         limb_t* vm1, limb_t* v2, limb_t* vm2, limb_t* vh, int signs) {
  const std::size_t L = 2 * k + 2;
  const limb_t* v0 = r;
  const limb_t* vinf = r + 6 * k;
  limb_t *even1, *odd1, *even2, *odd2;
  split_parts(v1, vm1, L, signs & 1, &even1, &odd1);
  split_parts(v2, vm2, L, signs & 2, &even2, &odd2);
  shift_right_signed(odd2, L, 1);  // r1 + 4 r3 + 16 r5

  // The even coefficients: e1 = r2 + r4, e2 = r2 + 4 r4.
  sub_from(even1, L, v0, 2 * k);
  sub_from(even1, L, vinf, vn);
  sub_from(even2, L, v0, 2 * k);
  sub_shifted_from(even2, L, vinf, vn, 6);
  shift_right_signed(even2, L, 2);
  sub_third(even2, even2, even1, L);  // r4
  sub_n(even1, even1, even2, L);      // r2
  const limb_t* r2 = even1;
  const limb_t* r4 = even2;

  // The odd ones: o1 = r1 + r3 + r5, o2 = r1 + 4 r3 + 16 r5 and, from the
  // point 1/2, oh = 16 r1 + 4 r3 + r5. Then (o2 - o1) / 3 - o1 = 4 r5 - r1
  // and (oh - o1) / 3 - o1 = 4 r1 - r5, from which r5 and r1.
  sub_shifted_from(vh, L, v0, 2 * k, 6);
  sub_shifted_from(vh, L, r2, L - 1, 4);
  sub_shifted_from(vh, L, r4, L - 1, 2);
  sub_from(vh, L, vinf, vn);
  shift_right_signed(vh, L, 1);  // oh
  sub_third(odd2, odd2, odd1, L);
  sub_n(odd2, odd2, odd1, L);  // p = 4 r5 - r1
  sub_third(vh, vh, odd1, L);
  sub_n(vh, vh, odd1, L);  // q = 4 r1 - r5
  shift_left(odd2, odd2, L, 2);
  add_n(odd2, odd2, vh, L);
  fifteenth(odd2, L);  // r5 = (4 p + q) / 15
  add_n(vh, vh, odd2, L);
  shift_right_signed(vh, L, 2);  // r1 = (q + r5) / 4
  sub_n(odd1, odd1, vh, L);
  sub_n(odd1, odd1, odd2, L);  // r3

  const limb_t* inner[] = {vh, r2, odd1, r4, odd2};  // r1 to r5
  place_inner(r, rn, k, inner);
}

// The piece size of a split of a into `parts` pieces and b into two: all
// of them fit in k limbs.
inline std::size_t two_way_piece(std::size_t an, std::size_t bn, std::size_t parts) {
  return std::max((an + parts - 1) / parts, (bn + 1) / 2);
}

// Whether that split leaves both of b's pieces and the top piece of a
// non-empty.
inline bool two_way_fits(std::size_t an, std::size_t bn, std::size_t parts) {
  if (bn < 2) return false;
  const std::size_t k = two_way_piece(an, bn, parts);
  return an > (parts - 1) * k && bn > k;
}

}  // namespace limb::detail::toom
