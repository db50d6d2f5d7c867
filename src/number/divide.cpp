// The choice of division algorithm by the operands' sizes, and the scratch
// each choice needs; div_qr_work_size follows the dispatch step by step.
#include "number/divide.h"

#include <algorithm>

namespace limb {

namespace {

bool uses_dc(std::size_t an, std::size_t bn) {
  return bn >= kDivideConquerLimbs && an - bn + 1 >= kDivideConquerLimbs;
}

bool uses_newton(std::size_t an, std::size_t bn, TransformPath path) {
  return bn >= newton_limbs(path) && an + 1 - bn >= bn / 2;
}

}  // namespace

std::size_t div_qr_work_size(std::size_t an, std::size_t bn, TransformPath path) {
  if (bn <= 2) return 0;
  if (!uses_dc(an, bn)) return divrem_work_size(an, bn);
  if (uses_newton(an, bn, path)) {
    return prepared_divisor_size(bn) +
           std::max(prepare_divisor_work_size(bn), div_qr_prepared_work_size(an, bn, path));
  }
  return an + 1 + bn + dc_div_qr_work_size(an + 1, bn, path);
}

void div_qr(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
            Scratch work) {
  if (bn == 1) {
    r[0] = divrem_1(q, a, an, b[0]);
    return;
  }
  if (bn == 2) {
    div_qr_2(q, r, a, an, b);
    return;
  }
  if (!uses_dc(an, bn)) {
    divrem(q, r, a, an, b, bn, work);
    return;
  }
  if (uses_newton(an, bn, work.path())) {
    PreparedDivisor pd;
    limb_t* store = work.take(prepared_divisor_size(bn));
    prepare_divisor(pd, store, b, bn, work);
    div_qr_prepared(q, r, a, an, pd, work);
    return;
  }
  limb_t* un = work.take(an + 1);  // the dividend, normalised
  limb_t* vn = work.take(bn);      // the divisor, normalised
  const int s = normalize(un, vn, a, an, b, bn);
  // The extra top limb of un is below vn's top limb, so no quotient limb
  // beyond an - bn + 1 arises.
  dc_div_qr(q, un, an + 1, vn, bn, reciprocal(vn[bn - 1]), work);
  unnormalize_remainder(r, un, bn, s);
}

std::size_t div_qr_in_place_work_size(std::size_t an, std::size_t bn, TransformPath path) {
  if (bn <= 2 || !uses_dc(an, bn)) return bn + div_qr_work_size(an, bn, path);
  if (uses_newton(an, bn, path)) {
    return prepared_divisor_size(bn) +
           std::max(prepare_divisor_work_size(bn), div_qr_prepared_in_place_work_size(bn, path));
  }
  return bn + dc_div_qr_work_size(an + 1, bn, path);
}

void div_qr_in_place(limb_t* q, limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                     Scratch work) {
  if (bn <= 2 || !uses_dc(an, bn)) {
    // Short divisors or quotients: the remainder is as short as the divisor.
    limb_t* r = work.take(bn);
    div_qr(q, r, a, an, b, bn, work);
    copy(a, r, bn);
    return;
  }
  if (uses_newton(an, bn, work.path())) {
    PreparedDivisor pd;
    limb_t* store = work.take(prepared_divisor_size(bn));
    prepare_divisor(pd, store, b, bn, work);
    div_qr_prepared_in_place(q, a, an, pd, work);
    return;
  }
  limb_t* vn = work.take(bn);  // the divisor, normalised
  const int s = __builtin_clzll(b[bn - 1]);
  shift_left(vn, b, bn, s);
  a[an] = shift_left(a, a, an, s);
  dc_div_qr(q, a, an + 1, vn, bn, reciprocal(vn[bn - 1]), work);
  unnormalize_remainder(a, a, bn, s);
}

}  // namespace limb
