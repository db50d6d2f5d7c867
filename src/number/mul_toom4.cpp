// Toom-4: seven products of a quarter of the size, for balanced products
// above Toom-3's range, where they need fewer schoolbook leaves than
// Toom-3's five products of a third.
//
// a = a0 + a1 X + a2 X^2 + a3 X^3 with X = B^k (likewise b) is evaluated at
// 0, 1, -1, 2, -2, 1/2 (scaled by 8: 8 a0 + 4 a1 + 2 a2 + a3) and
// infinity; interpolate7 (mul_toom.h) recovers the product
// r0 + r1 X + ... + r6 X^6 from the seven values.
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
  toom4<kSquare>(r, a, b, k, work);
  toom4<kSquare>(r + 6 * k, a + 3 * k, b + 3 * k, s, work);
  interpolate7(r, rn, k, 2 * s, v1, vm1, v2, vm2, vh, signs);
}

}  // namespace

void toom4_mul_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work) {
  toom4<false>(r, a, b, n, work);
}

void toom4_sqr_n(limb_t* r, const limb_t* a, std::size_t n, Scratch work) {
  toom4<true>(r, a, a, n, work);
}

}  // namespace limb::detail
