// Divide-and-conquer division on a normalised divisor (top bit set).
//
// The dividend is divided in place: its low limbs end as the remainder.
// Halving the divisor halves the quotient digits that one recursive step
// finds; the other half of the divisor enters through one multiplication
// of the half quotient, subtracted from the partial remainder. A quotient
// found from a divisor's top part can only be too large, by a few units at
// most, and the subtraction then goes negative: adding the divisor back
// and decrementing the quotient repairs it.
#include "number/div_dc.h"

#include <algorithm>

#include "number/div_blocks.h"
#include "number/div_schoolbook.h"
#include "number/mul.h"

namespace limb {

namespace {

// Divides np[0..2n) by dp[0..n): n quotient limbs to qp, the remainder in
// np[0..n); returns the quotient's top limb (0 or 1). product: n limbs,
// mul_work the scratch of the largest multiplication.
limb_t dc_div_qr_n(limb_t* qp, limb_t* np, const limb_t* dp, std::size_t n, limb_t v,
                   limb_t* product, Scratch mul_work) {
  const std::size_t lo = n / 2, hi = n - lo;
  // Top half of the quotient from the top 2*hi limbs and the divisor's top
  // hi limbs, then the divisor's low lo limbs taken out.
  limb_t qh = hi < kDivideConquerLimbs
                  ? sb_div_qr(qp + lo, np + 2 * lo, 2 * hi, dp + lo, hi, v)
                  : dc_div_qr_n(qp + lo, np + 2 * lo, dp + lo, hi, v, product, mul_work);
  mul(product, qp + lo, hi, dp, lo, mul_work);
  limb_t cy = sub_n(np + lo, np + lo, product, n);
  if (qh) cy += sub_n(np + n, np + n, dp, lo);
  while (cy) {
    qh -= sub_1(qp + lo, qp + lo, hi, 1);
    cy -= add_n(np + lo, np + lo, dp, n);
  }
  // The low half likewise, from the partial remainder np[0..n+lo).
  limb_t ql = lo < kDivideConquerLimbs
                  ? sb_div_qr(qp, np + hi, 2 * lo, dp + hi, lo, v)
                  : dc_div_qr_n(qp, np + hi, dp + hi, lo, v, product, mul_work);
  mul(product, dp, hi, qp, lo, mul_work);
  cy = sub_n(np, np, product, n);
  if (ql) cy += sub_n(np + lo, np + lo, dp, hi);
  while (cy) {
    sub_1(qp, qp, lo, 1);
    cy -= add_n(np, np, dp, n);
  }
  return qh;
}

// Divides the window w[0..k+dn) by dp[0..dn), k <= dn, whose top dn limbs
// are below dp: k quotient limbs to qp, the remainder in w[0..dn).
void dc_block(limb_t* qp, limb_t* w, std::size_t k, const limb_t* dp, std::size_t dn, limb_t v,
              limb_t* product, Scratch mul_work) {
  if (k < kDivideConquerLimbs) {
    sb_div_qr(qp, w, k + dn, dp, dn, v);
    return;
  }
  // The window's top k limbs are below the divisor's, so the estimate from
  // them has no quotient limb beyond k.
  dc_div_qr_n(qp, w + dn - k, dp + dn - k, k, v, product, mul_work);
  if (k == dn) return;
  const std::size_t rest = dn - k;  // divisor limbs the estimate did not see
  if (k > rest) {
    mul(product, qp, k, dp, rest, mul_work);
  } else {
    mul(product, dp, rest, qp, k, mul_work);
  }
  limb_t cy = sub_n(w, w, product, dn);
  while (cy) {
    sub_1(qp, qp, k, 1);
    cy -= add_n(w, w, dp, dn);
  }
}

// Scratch of the largest multiplication dc_div_qr makes for qn quotient
// limbs over bn: the first block's, then every level of the halving.
std::size_t dc_mul_work_size(std::size_t qn, std::size_t bn, TransformPath path) {
  const std::size_t k = first_quotient_block(qn, bn);
  std::size_t need = 0;
  if (k >= kDivideConquerLimbs && k < bn)
    need = mul_work_size(std::max(k, bn - k), std::min(k, bn - k), path);
  // Sizes reached by halving lie between `small` and `large`, one apart.
  std::size_t small = std::min(k, bn), large = bn;
  while (large >= kDivideConquerLimbs) {
    for (std::size_t m : {small, large}) {
      if (m >= kDivideConquerLimbs) need = std::max(need, mul_work_size(m - m / 2, m / 2, path));
    }
    small /= 2;
    large -= large / 2;
    if (small + 1 < large) small = large - 1;
  }
  return need;
}

}  // namespace

std::size_t dc_div_qr_work_size(std::size_t nn, std::size_t dn, TransformPath path) {
  const std::size_t qn = nn - dn;
  if (dn < kDivideConquerLimbs || qn < kDivideConquerLimbs) return 0;
  return dn + dc_mul_work_size(qn, dn, path);
}

void dc_div_qr(limb_t* qp, limb_t* np, std::size_t nn, const limb_t* dp, std::size_t dn, limb_t v,
               Scratch work) {
  const std::size_t qn = nn - dn;
  if (dn < kDivideConquerLimbs || qn < kDivideConquerLimbs) {
    sb_div_qr(qp, np, nn, dp, dn, v);
    return;
  }
  limb_t* product = work.take(dn);
  for_each_quotient_block(qn, dn, [&](std::size_t pos, std::size_t k) {
    dc_block(qp + pos, np + pos, k, dp, dn, v, product, work);
  });
}

}  // namespace limb
