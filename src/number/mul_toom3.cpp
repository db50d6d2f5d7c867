// Toom-3: five products of a third of the size instead of Karatsuba's
// three of half the size, for balanced products between Karatsuba's range
// and the transforms'.
//
// a = a0 + a1 X + a2 X^2 with X = B^k (likewise b) is evaluated at 0, 1,
// -1, 2 and infinity; the product's five coefficients are recovered by
// the interpolation sequence below. Its intermediate values may be
// negative, so they are kept in two's complement over L = 2k + 2 limbs,
// far more than their size needs: additions and subtractions wrap, and the
// two exact divisions (by 2 and by 3) work on that form directly.
#include <algorithm>
#include <cstdint>

#include "number/mul_internal.h"
#include "number/mul_toom.h"

namespace limb::detail {

namespace {

using namespace toom;

// e = a0 + 2 a1 + 4 a2, k + 1 limbs.
void evaluate_2(limb_t* e, const limb_t* a, std::size_t k, std::size_t s) {
  const std::size_t m = k + 1;
  copy(e, a + k, k);
  e[k] = 0;
  add_into(e, m, a + 2 * k, s);
  add_into(e, m, a + 2 * k, s);  // a1 + 2 a2
  add_n(e, e, e, m);             // doubled
  add_into(e, m, a, k);
}

}  // namespace

std::size_t toom3_mul_n_work_size(std::size_t n) {
  if (n < kToom3Threshold) return karatsuba_mul_n_work_size(n);
  const std::size_t k = (n + 2) / 3, m = k + 1, L = 2 * k + 2;
  // The sizes of the five products, and Karatsuba's need at m as a bound
  // for the smaller ones on its side of the threshold.
  return 3 * L + 4 * m +
         std::max(
             {toom3_mul_n_work_size(m), toom3_mul_n_work_size(k), karatsuba_mul_n_work_size(m)});
}

namespace {

// b is not read when squaring (kSquare): then every point product is a
// square and b's evaluations are a's.
template <bool kSquare>
void toom3(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work) {
  if (n < kToom3Threshold) {
    if constexpr (kSquare) {
      karatsuba_sqr_n(r, a, n, work);
    } else {
      karatsuba_mul_n(r, a, b, n, work);
    }
    return;
  }
  const std::size_t k = (n + 2) / 3, s = n - 2 * k, m = k + 1, L = 2 * k + 2;
  limb_t* v1 = work.take(L);
  limb_t* vm1 = work.take(L);
  limb_t* v2 = work.take(L);
  limb_t* ea = work.take(m);
  limb_t* eb = work.take(m);
  limb_t* da = work.take(m);
  limb_t* db = work.take(m);

  int sign = evaluate_pm1(ea, da, a, k, s);
  if constexpr (kSquare) {
    sign = 0;
    eb = ea;
    db = da;
  } else {
    sign ^= evaluate_pm1(eb, db, b, k, s);
  }
  toom3<kSquare>(vm1, da, db, m, work);
  toom3<kSquare>(v1, ea, eb, m, work);
  evaluate_2(ea, a, k, s);
  if constexpr (!kSquare) evaluate_2(eb, b, k, s);
  toom3<kSquare>(v2, ea, eb, m, work);
  // v0 and vinf go straight to their places in r.
  limb_t* v0 = r;
  limb_t* vinf = r + 4 * k;
  toom3<kSquare>(v0, a, b, k, work);
  toom3<kSquare>(vinf, a + 2 * k, b + 2 * k, s, work);
  if (sign) negate(vm1, L);

  // With p = r0 + r1 X + ... + r4 X^4 and v(x) = p(x):
  // (v2 - vm1) / 3 = r1 + r2 + 3 r3 + 5 r4; (v1 - vm1) / 2 = r1 + r3;
  // v1 - v0 = r1 + r2 + r3 + r4; and so on down to r1, r2, r3 alone.
  sub_third(v2, v2, vm1, L);
  sub_halve(vm1, v1, vm1, L);  // r1 + r3
  sub_from(v1, L, v0, 2 * k);
  sub_halve(v2, v2, v1, L);  // r3 + 2 r4
  sub_n(v1, v1, vm1, L);
  sub_from(v1, L, vinf, 2 * s);             // r2
  sub_shifted_from(v2, L, vinf, 2 * s, 1);  // r3
  sub_n(vm1, vm1, v2, L);                   // r1
  const limb_t* r1 = vm1;
  const limb_t* r2 = v1;
  const limb_t* r3 = v2;

  // r = v0 + r1 X + r2 X^2 + r3 X^3 + vinf X^4; the coefficients are now
  // non-negative and their sum is the product, below B^(2n). r2 fills the
  // gap between v0 and vinf and reaches two limbs into vinf; r1 and r3
  // are added over the joins.
  const std::size_t rn = 2 * n;
  copy(r + 2 * k, r2, 2 * k);
  add_into(r + 4 * k, rn - 4 * k, r2 + 2 * k, 2);
  add_into(r + k, rn - k, r1, L);
  add_into(r + 3 * k, rn - 3 * k, r3, std::min(L, rn - 3 * k));
}

}  // namespace

void toom3_mul_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work) {
  toom3<false>(r, a, b, n, work);
}

void toom3_sqr_n(limb_t* r, const limb_t* a, std::size_t n, Scratch work) {
  toom3<true>(r, a, a, n, work);
}

}  // namespace limb::detail
