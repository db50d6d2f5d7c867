// Toom-4: seven products of a quarter of the size, for balanced products
// above Toom-3's range, where they need fewer schoolbook leaves than
// Toom-3's five products of a third.
//
// a = a0 + a1 X + a2 X^2 + a3 X^3 with X = B^k (likewise b) is evaluated at
// 0, 1, -1, 2, -2, 1/2 (scaled by 8: 8 a0 + 4 a1 + 2 a2 + a3) and
// infinity. The product r0 + r1 X + ... + r6 X^6 is recovered by splitting
// each pair of opposite points into its even and odd coefficients:
//   (v1 + v-1) / 2 = r0 + r2 + r4 + r6,    (v1 - v-1) / 2 = r1 + r3 + r5,
//   (v2 + v-2) / 2 = r0 + 4 r2 + 16 r4 + 64 r6, (v2 - v-2) / 4 = r1 + 4 r3 + 16 r5,
// the even ones giving r2 and r4 at once, and the point 1/2 a third
// equation for the odd ones. Intermediate values may be negative and are
// kept in two's complement over L = 2k + 2 limbs.
#include <algorithm>

#include "number/mul_internal.h"
#include "number/mul_toom.h"

namespace limb::detail {

namespace {

using namespace toom;

// The evaluations of a (pieces of k limbs, the top one of s) into buffers of
// m = k + 1 limbs: e1 = a(1), d1 = |a(-1)|, e2 = a(2), d2 = |a(-2)|,
// h = 8 a(1/2); t is scratch of m limbs. Returns the signs of a(-1) (bit 0)
// and a(-2) (bit 1).
int evaluate(limb_t* e1, limb_t* d1, limb_t* e2, limb_t* d2, limb_t* h, limb_t* t, const limb_t* a,
             std::size_t k, std::size_t s) {
  const std::size_t m = k + 1;
  const limb_t* a0 = a;
  const limb_t* a1 = a + k;
  const limb_t* a2 = a + 2 * k;
  const limb_t* a3 = a + 3 * k;
  // a(+-1) = (a0 + a2) +- (a1 + a3), the parts in e2 and t for now.
  int signs = evaluate_pm1_four(e1, d1, e2, t, a, k, s);
  // a(+-2) = (a0 + 4 a2) +- 2 (a1 + 4 a3).
  e2[k] = shift_left(e2, a2, k, 2);
  add_into(e2, m, a0, k);
  copy(t, a3, s);
  zero(t + s, m - s);
  shift_left(t, t, m, 2);
  add_into(t, m, a1, k);
  shift_left(t, t, m, 1);
  signs |= abs_diff_n(d2, e2, t, m) << 1;
  add_n(e2, e2, t, m);
  // 8 a(1/2) = ((2 a0 + a1) 2 + a2) 2 + a3.
  h[k] = shift_left(h, a0, k, 1);
  add_into(h, m, a1, k);
  shift_left(h, h, m, 1);
  add_into(h, m, a2, k);
  shift_left(h, h, m, 1);
  add_into(h, m, a3, s);
  return signs;
}

// Given v and w = v-point over L limbs, leaves (v - w) / 2 in w and
// (v + w) / 2 in v; the sign says w holds |w| of a negative value. Returns
// in *even and *odd where the even part (v + w) / 2 and the odd part
// (v - w) / 2 are.
void split_parts(limb_t* v, limb_t* w, std::size_t L, int negative, limb_t** even, limb_t** odd) {
  sub_halve(w, v, w, L);  // (v - |w|) / 2
  sub_n(v, v, w, L);      // (v + |w|) / 2
  *even = negative ? w : v;
  *odd = negative ? v : w;
}

}  // namespace

std::size_t toom4_mul_n_work_size(std::size_t n) {
  if (n < kToom4Threshold) return toom3_mul_n_work_size(n);
  const std::size_t k = (n + 3) / 4, m = k + 1, L = 2 * k + 2;
  // The largest of the seven products' needs: those of m limbs, and of k
  // and s, which may fall on the other side of a threshold.
  return 5 * L + 11 * m +
         std::max({toom4_mul_n_work_size(m), toom4_mul_n_work_size(k),
                   toom4_mul_n_work_size(n - 3 * k)});
}

namespace {

// b is not read when squaring (kSquare): then every point product is a
// square, b's evaluations are a's and no point value is negative.
template <bool kSquare>
void toom4(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work) {
  if (n < kToom4Threshold) {
    if constexpr (kSquare) {
      toom3_sqr_n(r, a, n, work);
    } else {
      toom3_mul_n(r, a, b, n, work);
    }
    return;
  }
  const std::size_t k = (n + 3) / 4, s = n - 3 * k, m = k + 1, L = 2 * k + 2, rn = 2 * n;
  limb_t* v1 = work.take(L);
  limb_t* vm1 = work.take(L);
  limb_t* v2 = work.take(L);
  limb_t* vm2 = work.take(L);
  limb_t* vh = work.take(L);
  limb_t* ea1 = work.take(m);
  limb_t* da1 = work.take(m);
  limb_t* ea2 = work.take(m);
  limb_t* da2 = work.take(m);
  limb_t* ha = work.take(m);
  limb_t* eb1 = work.take(m);
  limb_t* db1 = work.take(m);
  limb_t* eb2 = work.take(m);
  limb_t* db2 = work.take(m);
  limb_t* hb = work.take(m);
  limb_t* t = work.take(m);

  int signs = evaluate(ea1, da1, ea2, da2, ha, t, a, k, s);
  if constexpr (kSquare) {
    signs = 0;
    eb1 = ea1;
    db1 = da1;
    eb2 = ea2;
    db2 = da2;
    hb = ha;
  } else {
    signs ^= evaluate(eb1, db1, eb2, db2, hb, t, b, k, s);
  }
  toom4<kSquare>(v1, ea1, eb1, m, work);
  toom4<kSquare>(vm1, da1, db1, m, work);
  toom4<kSquare>(v2, ea2, eb2, m, work);
  toom4<kSquare>(vm2, da2, db2, m, work);
  toom4<kSquare>(vh, ha, hb, m, work);
  // v0 and vinf go straight to their places in r.
  const limb_t* v0 = r;
  const limb_t* vinf = r + 6 * k;
  toom4<kSquare>(r, a, b, k, work);
  toom4<kSquare>(r + 6 * k, a + 3 * k, b + 3 * k, s, work);

  limb_t *even1, *odd1, *even2, *odd2;
  split_parts(v1, vm1, L, signs & 1, &even1, &odd1);
  split_parts(v2, vm2, L, signs & 2, &even2, &odd2);
  shift_right_signed(odd2, L, 1);  // r1 + 4 r3 + 16 r5

  // The even coefficients: e1 = r2 + r4, e2 = r2 + 4 r4.
  sub_from(even1, L, v0, 2 * k);
  sub_from(even1, L, vinf, 2 * s);
  sub_from(even2, L, v0, 2 * k);
  sub_shifted_from(even2, L, vinf, 2 * s, 6);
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
  sub_from(vh, L, vinf, 2 * s);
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
  const limb_t* r1 = vh;
  const limb_t* r3 = odd1;
  const limb_t* r5 = odd2;

  // r = v0 + r1 X + ... + r5 X^5 + vinf X^6: r2 and r4 fill the gap between
  // v0 and vinf, each reaching two limbs beyond its place; the odd ones are
  // added over the joins. All are non-negative and their sum is the
  // product, so limbs beyond its length are zero.
  copy(r + 2 * k, r2, 2 * k);
  copy(r + 4 * k, r4, 2 * k);
  add_into(r + 4 * k, rn - 4 * k, r2 + 2 * k, 2);
  add_into(r + 6 * k, rn - 6 * k, r4 + 2 * k, 2);
  add_into(r + k, rn - k, r1, L);
  add_into(r + 3 * k, rn - 3 * k, r3, L);
  add_into(r + 5 * k, rn - 5 * k, r5, std::min(L, rn - 5 * k));
}

}  // namespace

void toom4_mul_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work) {
  toom4<false>(r, a, b, n, work);
}

void toom4_sqr_n(limb_t* r, const limb_t* a, std::size_t n, Scratch work) {
  toom4<true>(r, a, a, n, work);
}

}  // namespace limb::detail
