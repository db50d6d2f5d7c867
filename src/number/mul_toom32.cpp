// Toom-3x2: unbalanced products, a split in three pieces and b in two of
// the same size k, for a between about one and a quarter and two and a
// half times as long as b. Four products of about k limbs replace the
// balanced product of b's length and the slices of the rest that the
// plain split would make.
//
// a = a0 + a1 X + a2 X^2 and b = b0 + b1 X (X = B^k) are evaluated at 0,
// 1, -1 and infinity; the product r0 + r1 X + r2 X^2 + r3 X^3 has
//   r0 = v0, r3 = vinf, r0 + r2 = (v1 + v-1) / 2, r1 + r3 = (v1 - v-1) / 2.
// v-1 may be negative, so v1 and v-1 are kept in two's complement over
// L = 2k + 2 limbs.
#include <algorithm>

#include "number/mul.h"
#include "number/mul_internal.h"
#include "number/mul_toom.h"

namespace limb::detail {

using namespace toom;

bool toom32_fits(std::size_t an, std::size_t bn) { return two_way_fits(an, bn, 3); }

std::size_t toom32_mul_work_size(std::size_t an, std::size_t bn, TransformPath path) {
  const std::size_t k = two_way_piece(an, bn, 3), s = an - 2 * k, t = bn - k, m = k + 1,
                    L = 2 * k + 2;
  return 2 * L + 4 * m +
         std::max({toom4_mul_n_work_size(m), toom4_mul_n_work_size(k), mul_work_size(s, t, path)});
}

void toom32_mul(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                Scratch work) {
  const std::size_t k = two_way_piece(an, bn, 3), s = an - 2 * k, t = bn - k, m = k + 1,
                    L = 2 * k + 2, rn = an + bn;
  limb_t* v1 = work.take(L);
  limb_t* vm1 = work.take(L);
  limb_t* ea = work.take(m);
  limb_t* eb = work.take(m);
  limb_t* da = work.take(m);
  limb_t* db = work.take(m);

  const int sign = evaluate_pm1(ea, da, a, k, s) ^ evaluate_pm1_two(eb, db, b, k, t);
  toom4_mul_n(vm1, da, db, m, work);
  toom4_mul_n(v1, ea, eb, m, work);
  // v0 and vinf go straight to their places in r, with r[2k..3k) between
  // them for now unwritten.
  toom4_mul_n(r, a, b, k, work);
  mul(r + 3 * k, a + 2 * k, s, b + k, t, work);
  if (sign) negate(vm1, L);

  sub_halve(vm1, v1, vm1, L);          // r1 + r3
  sub_n(v1, v1, vm1, L);               // r0 + r2
  sub_from(v1, L, r, 2 * k);           // r2
  sub_from(vm1, L, r + 3 * k, s + t);  // r1

  // r = v0 + r1 X + r2 X^2 + vinf X^3: r2's low k limbs fill the gap, the
  // rest of it and r1 are added over the joins. All are non-negative and
  // their sum is the product, so limbs beyond its length are zero.
  copy(r + 2 * k, v1, k);
  add_into(r + 3 * k, rn - 3 * k, v1 + k, std::min(L - k, rn - 3 * k));
  add_into(r + k, rn - k, vm1, std::min(L, rn - k));
}

}  // namespace limb::detail
