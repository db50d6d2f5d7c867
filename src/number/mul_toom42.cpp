// Toom-4x2: unbalanced products, a split in four pieces and b in two of
// the same size k, for a about twice as long as b. Five products of about
// half b's length replace the two balanced products of b's length that
// the plain split would make (a fifth less work at the ratio 2).
//
// a = a0 + a1 X + a2 X^2 + a3 X^3 and b = b0 + b1 X (X = B^k) are
// evaluated at 0, 1, -1, 2 and infinity; the product has degree four, as
// Toom-3's has, and is recovered by the same interpolation.
#include <algorithm>

#include "number/mul.h"
#include "number/mul_internal.h"
#include "number/mul_toom.h"

namespace limb::detail {

namespace {

using namespace toom;

// e1 = a(1), d1 = |a(-1)| and e2 = a(2), each k + 1 limbs, for a in four
// pieces of k limbs, the top one of s; t is scratch of k + 1 limbs.
// Returns 1 if a(-1) is negative.
int evaluate_four(limb_t* e1, limb_t* d1, limb_t* e2, limb_t* t, const limb_t* a, std::size_t k,
                  std::size_t s) {
  const std::size_t m = k + 1;
  // a(+-1) = (a0 + a2) +- (a1 + a3), the parts in e2 and t for now.
  const int negative = evaluate_pm1_four(e1, d1, e2, t, a, k, s);
  // a(2) = ((2 a3 + a2) 2 + a1) 2 + a0, below 15 B^k.
  copy(e2, a + 3 * k, s);
  zero(e2 + s, m - s);
  for (int i = 2; i >= 0; --i) {
    shift_left(e2, e2, m, 1);
    add_into(e2, m, a + i * k, k);
  }
  return negative;
}

}  // namespace

bool toom42_fits(std::size_t an, std::size_t bn) { return two_way_fits(an, bn, 4); }

std::size_t toom42_mul_work_size(std::size_t an, std::size_t bn, TransformPath path) {
  const std::size_t k = two_way_piece(an, bn, 4), s = an - 3 * k, t = bn - k, m = k + 1,
                    L = 2 * k + 2;
  return 3 * L + 5 * m +
         std::max({toom4_mul_n_work_size(m), toom4_mul_n_work_size(k), mul_work_size(s, t, path)});
}

void toom42_mul(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                Scratch work) {
  const std::size_t k = two_way_piece(an, bn, 4), s = an - 3 * k, t = bn - k, m = k + 1,
                    L = 2 * k + 2;
  limb_t* v1 = work.take(L);
  limb_t* vm1 = work.take(L);
  limb_t* v2 = work.take(L);
  limb_t* ea1 = work.take(m);
  limb_t* da1 = work.take(m);
  limb_t* ea2 = work.take(m);
  limb_t* eb = work.take(m);
  limb_t* db = work.take(m);

  const int sign = evaluate_four(ea1, da1, ea2, eb, a, k, s) ^ evaluate_pm1_two(eb, db, b, k, t);
  toom4_mul_n(vm1, da1, db, m, work);
  toom4_mul_n(v1, ea1, eb, m, work);
  // b(2) = b0 + 2 b1, in b(-1)'s place.
  copy(db, b + k, t);
  zero(db + t, m - t);
  shift_left(db, db, m, 1);
  add_into(db, m, b, k);
  toom4_mul_n(v2, ea2, db, m, work);
  // v0 and vinf go straight to their places in r.
  toom4_mul_n(r, a, b, k, work);
  mul(r + 4 * k, a + 3 * k, s, b + k, t, work);
  if (sign) negate(vm1, L);
  interpolate5(r, an + bn, k, s + t, v1, vm1, v2);
}

}  // namespace limb::detail
