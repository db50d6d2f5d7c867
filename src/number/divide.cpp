// Divide-and-conquer division on a normalised divisor (top bit set).
//
// The dividend is divided in place: its low limbs end as the remainder.
// Halving the divisor halves the quotient digits that one recursive step
// finds; the other half of the divisor enters through one multiplication
// of the half quotient, subtracted from the partial remainder. A quotient
// found from a divisor's top part can only be too large, by a few units at
// most, and the subtraction then goes negative: adding the divisor back
// and decrementing the quotient repairs it.
#include "number/divide.h"

#include <algorithm>

namespace limb {

namespace {

// In-place long division of np[0..nn) by dp[0..dn), dn >= 2, dp normalised,
// v = reciprocal(dp[dn-1]). Writes nn-dn quotient limbs to qp and leaves the
// remainder in np[0..dn); returns the quotient's top limb (0 or 1), which
// is 1 when the dividend's top dn limbs were not below the divisor.
limb_t sb_div_qr(limb_t* qp, limb_t* np, std::size_t nn, const limb_t* dp, std::size_t dn,
                 limb_t v) {
  limb_t* top = np + nn - dn;
  limb_t qh = cmp(top, dp, dn) >= 0;
  if (qh) sub_n(top, top, dp, dn);
  const limb_t d1 = dp[dn - 1];
  const limb_t d0 = dp[dn - 2];
  for (std::size_t j = nn - dn; j-- > 0;) {
    limb_t u2 = np[j + dn], u1 = np[j + dn - 1], u0 = np[j + dn - 2];
    limb_t qhat;
    dlimb_t rhat;
    if (u2 >= d1) {  // only u2 == d1 is possible; the estimate saturates
      qhat = ~limb_t{0};
      rhat = static_cast<dlimb_t>(u1) + d1;
    } else {
      limb_t rr;
      qhat = div_2by1(u2, u1, d1, v, &rr);
      rhat = rr;
    }
    while ((rhat >> 64) == 0 && static_cast<dlimb_t>(qhat) * d0 > ((rhat << 64) | u0)) {
      --qhat;
      rhat += d1;
    }
    limb_t borrow = submul_1(np + j, dp, dn, qhat);
    limb_t t = np[j + dn];
    np[j + dn] = t - borrow;
    if (t < borrow) {  // qhat was one too large
      --qhat;
      np[j + dn] += add_n(np + j, np + j, dp, dn);
    }
    qp[j] = qhat;
  }
  return qh;
}

// Divides np[0..2n) by dp[0..n): n quotient limbs to qp, the remainder in
// np[0..n); returns the quotient's top limb (0 or 1). tp: n limbs.
limb_t dc_div_qr_n(limb_t* qp, limb_t* np, const limb_t* dp, std::size_t n, limb_t v, limb_t* tp,
                   limb_t* mw) {
  const std::size_t lo = n / 2, hi = n - lo;
  // Top half of the quotient from the top 2*hi limbs and the divisor's top
  // hi limbs, then the divisor's low lo limbs taken out.
  limb_t qh = hi < kDivideConquerLimbs ? sb_div_qr(qp + lo, np + 2 * lo, 2 * hi, dp + lo, hi, v)
                                       : dc_div_qr_n(qp + lo, np + 2 * lo, dp + lo, hi, v, tp, mw);
  mul(tp, qp + lo, hi, dp, lo, mw);
  limb_t cy = sub_n(np + lo, np + lo, tp, n);
  if (qh) cy += sub_n(np + n, np + n, dp, lo);
  while (cy) {
    qh -= sub_1(qp + lo, qp + lo, hi, 1);
    cy -= add_n(np + lo, np + lo, dp, n);
  }
  // The low half likewise, from the partial remainder np[0..n+lo).
  limb_t ql = lo < kDivideConquerLimbs ? sb_div_qr(qp, np + hi, 2 * lo, dp + hi, lo, v)
                                       : dc_div_qr_n(qp, np + hi, dp + hi, lo, v, tp, mw);
  mul(tp, dp, hi, qp, lo, mw);
  cy = sub_n(np, np, tp, n);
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
              limb_t* tp, limb_t* mw) {
  if (k < kDivideConquerLimbs) {
    sb_div_qr(qp, w, k + dn, dp, dn, v);
    return;
  }
  // The window's top k limbs are below the divisor's, so the estimate from
  // them has no quotient limb beyond k.
  dc_div_qr_n(qp, w + dn - k, dp + dn - k, k, v, tp, mw);
  if (k == dn) return;
  const std::size_t rest = dn - k;  // divisor limbs the estimate did not see
  if (k > rest) {
    mul(tp, qp, k, dp, rest, mw);
  } else {
    mul(tp, dp, rest, qp, k, mw);
  }
  limb_t cy = sub_n(w, w, tp, dn);
  while (cy) {
    sub_1(qp, qp, k, 1);
    cy -= add_n(w, w, dp, dn);
  }
}

// np[0..nn) / dp[0..dn) with np's top dn limbs below dp: nn-dn quotient
// limbs, remainder in np[0..dn). tp: dn limbs.
void dc_div_qr(limb_t* qp, limb_t* np, std::size_t nn, const limb_t* dp, std::size_t dn, limb_t v,
               limb_t* tp, limb_t* mw) {
  std::size_t qn = nn - dn;
  if (dn < kDivideConquerLimbs || qn < kDivideConquerLimbs) {
    sb_div_qr(qp, np, nn, dp, dn, v);
    return;
  }
  // Quotient blocks of dn limbs from the top down, the odd-sized one first.
  std::size_t k = qn % dn == 0 ? dn : qn % dn;
  std::size_t pos = qn - k;
  dc_block(qp + pos, np + pos, k, dp, dn, v, tp, mw);
  while (pos > 0) {
    pos -= dn;
    dc_block(qp + pos, np + pos, dn, dp, dn, v, tp, mw);
  }
}

bool uses_dc(std::size_t an, std::size_t bn) {
  return bn >= kDivideConquerLimbs && an - bn + 1 >= kDivideConquerLimbs;
}

// Scratch of the largest multiplication dc_div_qr makes for an + 1 limbs
// over bn: the first block's, then every level of the halving.
std::size_t dc_mul_work(std::size_t an, std::size_t bn) {
  const std::size_t qn = an + 1 - bn;
  const std::size_t k = qn % bn == 0 ? bn : qn % bn;
  std::size_t need = 0;
  if (k >= kDivideConquerLimbs && k < bn)
    need = mul_work_size(std::max(k, bn - k), std::min(k, bn - k));
  // Sizes reached by halving lie between `small` and `large`, one apart.
  std::size_t small = std::min(k, bn), large = bn;
  while (large >= kDivideConquerLimbs) {
    for (std::size_t m : {small, large}) {
      if (m >= kDivideConquerLimbs) need = std::max(need, mul_work_size(m - m / 2, m / 2));
    }
    small /= 2;
    large -= large / 2;
    if (small + 1 < large) small = large - 1;
  }
  return need;
}

}  // namespace

std::size_t div_qr_work_size(std::size_t an, std::size_t bn) {
  if (bn == 1) return 0;
  if (!uses_dc(an, bn)) return divrem_work_size(an, bn);
  return an + 1 + 2 * bn + dc_mul_work(an, bn);
}

void div_qr(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
            limb_t* work) {
  if (bn == 1) {
    r[0] = divrem_1(q, a, an, b[0]);
    return;
  }
  if (!uses_dc(an, bn)) {
    divrem(q, r, a, an, b, bn, work);
    return;
  }
  limb_t* un = work;         // an + 1 limbs: the dividend, normalised
  limb_t* vn = un + an + 1;  // bn limbs: the divisor, normalised
  limb_t* tp = vn + bn;      // bn limbs
  int s = __builtin_clzll(b[bn - 1]);
  if (s == 0) {
    copy(vn, b, bn);
    copy(un, a, an);
    un[an] = 0;
  } else {
    for (std::size_t i = bn - 1; i > 0; --i) vn[i] = (b[i] << s) | (b[i - 1] >> (64 - s));
    vn[0] = b[0] << s;
    un[an] = a[an - 1] >> (64 - s);
    for (std::size_t i = an - 1; i > 0; --i) un[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
    un[0] = a[0] << s;
  }
  // The extra top limb of un is below vn's top limb, so no quotient limb
  // beyond an - bn + 1 arises.
  dc_div_qr(q, un, an + 1, vn, bn, reciprocal(vn[bn - 1]), tp, tp + bn);
  if (s == 0) {
    copy(r, un, bn);
  } else {
    for (std::size_t i = 0; i + 1 < bn; ++i) r[i] = (un[i] >> s) | (un[i + 1] << (64 - s));
    r[bn - 1] = (un[bn - 1] >> s) | (un[bn] << (64 - s));
  }
}

}  // namespace limb
