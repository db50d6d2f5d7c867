// Toom-3: five products of a third of the size instead of Karatsuba's
// three of half the size, for balanced products between Karatsuba's range
// and the transforms'.
//
// a = a0 + a1 X + a2 X^2 with X = B^k (likewise b) is evaluated at 0, 1,
// -1, 2 and infinity; the product's five coefficients are recovered by
// interpolate5 (mul_toom.h), which Toom-4x2 shares.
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
  toom3<kSquare>(r, a, b, k, work);
  toom3<kSquare>(r + 4 * k, a + 2 * k, b + 2 * k, s, work);
  if (sign) negate(vm1, L);
  interpolate5(r, 2 * n, k, 2 * s, v1, vm1, v2);
}

}  // namespace

void toom3_mul_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work) {
  toom3<false>(r, a, b, n, work);
}

void toom3_sqr_n(limb_t* r, const limb_t* a, std::size_t n, Scratch work) {
  toom3<true>(r, a, a, n, work);
}

}  // namespace limb::detail
