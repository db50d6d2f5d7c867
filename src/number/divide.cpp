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

#include "number/mul_internal.h"

namespace limb {

namespace {

// Reciprocal of the normalised two-limb divisor (d1, d0) for div_3by2:
// floor((B^3 - 1) / (d1 B + d0)) - B, from the one-limb reciprocal of d1
// corrected for d0 (Moller and Granlund).
limb_t reciprocal_2(limb_t d1, limb_t d0) {
  limb_t v = reciprocal(d1);
  limb_t p = d1 * v + d0;
  if (p < d0) {
    --v;
    if (p >= d1) {
      --v;
      p -= d1;
    }
    p -= d1;
  }
  const dlimb_t t = static_cast<dlimb_t>(d0) * v;
  const limb_t t1 = static_cast<limb_t>(t >> 64), t0 = static_cast<limb_t>(t);
  p += t1;
  if (p < t1) {
    --v;
    if (p >= d1 && (p > d1 || t0 >= d0)) --v;
  }
  return v;
}

// Divides (n2, n1, n0), with (n2, n1) below d = (d1, d0), by d; returns the
// quotient limb and leaves the remainder in *r.
inline limb_t div_3by2(limb_t n2, limb_t n1, limb_t n0, dlimb_t d, limb_t v, dlimb_t* r) {
  const limb_t d1 = static_cast<limb_t>(d >> 64), d0 = static_cast<limb_t>(d);
  const dlimb_t q = static_cast<dlimb_t>(v) * n2 + ((static_cast<dlimb_t>(n2) << 64) | n1);
  limb_t q1 = static_cast<limb_t>(q >> 64);
  const limb_t q0 = static_cast<limb_t>(q);
  dlimb_t rr =
      ((static_cast<dlimb_t>(n1 - d1 * q1) << 64) | n0) - d - static_cast<dlimb_t>(d0) * q1;
  ++q1;
  if (static_cast<limb_t>(rr >> 64) >= q0) {
    --q1;
    rr += d;
  }
  if (rr >= d) {
    ++q1;
    rr -= d;
  }
  *r = rr;
  return q1;
}

// div_qr for a two-limb divisor: one 3/2 step per quotient limb.
void div_qr_2(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b) {
  const int s = __builtin_clzll(b[1]);
  const limb_t d1 = s ? (b[1] << s) | (b[0] >> (64 - s)) : b[1];
  const limb_t d0 = b[0] << s;
  const dlimb_t d = (static_cast<dlimb_t>(d1) << 64) | d0;
  const limb_t v = reciprocal_2(d1, d0);
  // The dividend shifted left by s, one limb at a time from the top.
  auto limb_at = [&](std::size_t i) {  // limb i of a << s, i <= an
    limb_t hi = i < an ? a[i] << s : 0;
    return s && i > 0 ? hi | (a[i - 1] >> (64 - s)) : hi;
  };
  dlimb_t rem = (static_cast<dlimb_t>(limb_at(an)) << 64) | limb_at(an - 1);
  for (std::size_t j = an - 1; j-- > 0;) {
    q[j] =
        div_3by2(static_cast<limb_t>(rem >> 64), static_cast<limb_t>(rem), limb_at(j), d, v, &rem);
  }
  rem >>= s;
  r[0] = static_cast<limb_t>(rem);
  r[1] = static_cast<limb_t>(rem >> 64);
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

// Normalising shifts: un[0..an] = a << s (one limb more), and back.
void shift_up(limb_t* un, const limb_t* a, std::size_t an, int s) {
  if (s == 0) {
    copy(un, a, an);
    un[an] = 0;
    return;
  }
  un[an] = a[an - 1] >> (64 - s);
  for (std::size_t i = an - 1; i > 0; --i) un[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
  un[0] = a[0] << s;
}
void shift_down(limb_t* r, const limb_t* un, std::size_t n, int s) {
  if (s == 0) {
    copy(r, un, n);
    return;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) r[i] = (un[i] >> s) | (un[i + 1] << (64 - s));
  r[n - 1] = (un[n - 1] >> s) | (un[n] << (64 - s));
}

// The length N (a power of two) of a product mod B^N - 1, N >= min_limbs,
// when the transforms would multiply a by b and such a residue is cheaper
// than the whole product; 0 when it is not.
std::size_t wrap_length(std::size_t min_limbs, std::size_t an, std::size_t bn) {
  if (std::min(an, bn) < detail::kNttThreshold) return 0;
  std::size_t N = 2, full = 2;
  while (N < min_limbs) N *= 2;
  while (full < an + bn) full *= 2;
  return N < full ? N : 0;
}

// r[0..N) = w[0..len) mod B^N - 1, for len <= 2N.
void fold(limb_t* r, std::size_t N, const limb_t* w, std::size_t len) {
  if (len <= N) {
    copy(r, w, len);
    zero(r + len, N - len);
    return;
  }
  const std::size_t hi = len - N;
  limb_t c = add_n(r, w, w + N, hi);
  c = add_1(r + hi, w + hi, N - hi, c);
  while (c) c = add_1(r, r, N, c);
}

// Reciprocals below this many limbs come from one long division.
constexpr std::size_t kInverseBaseLimbs = 64;

std::size_t inverse_work(std::size_t n) { return 14 * n + 64; }

// X[0..n] = an approximation, within a few units, of B^(2n) / D for the
// normalised D[0..n). Newton's iteration doubles the correct limbs: from
// the reciprocal Xh of D's top h limbs, X = Xh B^l + Xh E / B^(2h) with
// E = B^(n+h) - D Xh. One guard limb (h = n/2 + 1) keeps the error from
// growing with the levels. work: inverse_work(n) limbs.
void inverse(limb_t* X, const limb_t* D, std::size_t n, limb_t* work) {
  if (n < kInverseBaseLimbs) {
    limb_t* num = work;  // B^(2n) - 1
    limb_t* r = num + 2 * n;
    for (std::size_t i = 0; i < 2 * n; ++i) num[i] = ~limb_t{0};
    divrem(X, r, num, 2 * n, D, n, r + n);
    return;
  }
  const std::size_t h = n / 2 + 1, l = n - h;
  limb_t* Xh = X + l;  // h + 1 limbs, in place
  inverse(Xh, D + l, h, work);
  limb_t* T = work;           // n + h + 1 limbs
  limb_t* P = T + n + h + 1;  // up to n + h + 2 limbs
  limb_t* mw = P + n + h + 2;
  bool negative;  // E <= 0
  std::size_t en;
  if (const std::size_t N = wrap_length(n + 2, n, h + 1)) {
    // E = B^(n+h) - D Xh is far below B^N / 2 in size, so its residue
    // mod B^N - 1, B^(n+h-N) - (D Xh mod B^N - 1), determines it.
    detail::ntt_mul_wrap(T, N, D, n, Xh, h + 1, mw);
    for (std::size_t i = 0; i < N; ++i) T[i] = ~T[i];  // B^N - 1 - T
    const std::size_t s = n + h - N;
    for (limb_t c = add_1(T + s, T + s, N - s, 1); c;) c = add_1(T, T, N, c);
    negative = T[N - 1] >> 63;  // then E = T - (B^N - 1)
    if (negative) {
      for (std::size_t i = 0; i < N; ++i) T[i] = ~T[i];
    }
    en = N;
  } else {
    mul(T, D, n, Xh, h + 1, mw);
    // T is B^(n+h) - E; |E| is far below B^(n+h).
    negative = T[n + h] != 0;
    en = n + h + 1;
    if (negative) {
      T[n + h] -= 1;
    } else {
      limb_t borrow = 0;
      for (std::size_t i = 0; i < n + h; ++i) {
        limb_t x = T[i] + borrow;
        borrow = x < borrow;
        borrow |= x != 0;
        T[i] = 0 - x;
      }
      en = n + h;
    }
  }
  zero(X, l);
  const std::size_t m = normalized(T + h, en - h);
  if (m == 0) return;
  mul(P, T + h, m, Xh, h + 1, mw);
  const limb_t* C = P + h;  // Xh |E| / B^(2h)
  const std::size_t cn = m + 1 < n + 1 ? m + 1 : n + 1;
  if (negative) {
    sub_1(X + cn, X + cn, n + 1 - cn, sub_n(X, X, C, cn));
  } else {
    add_1(X + cn, X + cn, n + 1 - cn, add_n(X, X, C, cn));
  }
}

std::size_t newton_block_work(std::size_t dn) { return 4 * dn + 4 + mullo_work_bound(2 * dn + 2); }

// As dc_block, with X = inverse(D): the quotient is estimated from the top
// k + 1 limbs of the window and of X (too small or too large by a few
// units), and the remainder is needed only to dn + 1 limbs, a low product.
void newton_block(limb_t* qp, limb_t* w, std::size_t k, const limb_t* dp, std::size_t dn,
                  const limb_t* X, limb_t* work) {
  limb_t* P = work;           // 2k + 2 limbs
  limb_t* Q = P + 2 * k + 2;  // k + 1 limbs
  limb_t* L = Q + k + 1;      // dn + 1 limbs
  limb_t* mw = L + dn + 1;
  mul(P, w + dn - 1, k + 1, X + dn - k, k + 1, mw);
  copy(Q, P + k + 1, k + 1);
  const std::size_t qn = normalized(Q, k + 1);
  // The remainder as a signed dn + 1 limb number, then brought into [0, D).
  if (const std::size_t N = qn ? wrap_length(dn + 2, dn, qn) : 0) {
    // The remainder is far below B^N / 2 in size, so its residue mod
    // B^N - 1, the window's less D Q's, determines it.
    limb_t* c = mw;
    limb_t* r = c + N;
    detail::ntt_mul_wrap(c, N, dp, dn, Q, qn, r + N);
    fold(r, N, w, k + dn);
    if (sub_n(r, r, c, N)) sub_1(r, r, N, 1);    // B^N = 1: the borrow comes back as -1
    if (r[N - 1] >> 63) add_1(r, r, dn + 1, 1);  // negative: r - (B^N - 1)
    copy(w, r, dn + 1);
  } else {
    if (qn == 0) {
      zero(L, dn + 1);
    } else {
      mullo(L, dp, dn, Q, qn, dn + 1, mw);
    }
    sub_n(w, w, L, dn + 1);
  }
  while (w[dn] >> 63) {
    sub_1(Q, Q, k + 1, 1);
    w[dn] += add_n(w, w, dp, dn);
  }
  while (w[dn] != 0 || cmp(w, dp, dn) >= 0) {
    add_1(Q, Q, k + 1, 1);
    w[dn] -= sub_n(w, w, dp, dn);
  }
  copy(qp, Q, k);
}

}  // namespace

std::size_t prepared_divisor_size(std::size_t bn) { return 2 * bn + 1; }
std::size_t prepare_divisor_work_size(std::size_t bn) { return inverse_work(bn); }

void prepare_divisor(PreparedDivisor& pd, limb_t* store, const limb_t* b, std::size_t bn,
                     limb_t* work) {
  limb_t* d = store;
  limb_t* x = store + bn;
  const int s = __builtin_clzll(b[bn - 1]);
  if (s == 0) {
    copy(d, b, bn);
  } else {
    for (std::size_t i = bn - 1; i > 0; --i) d[i] = (b[i] << s) | (b[i - 1] >> (64 - s));
    d[0] = b[0] << s;
  }
  inverse(x, d, bn, work);
  pd = PreparedDivisor{d, bn, s, x};
}

std::size_t div_qr_prepared_work_size(std::size_t an, std::size_t bn) {
  return an + 1 + newton_block_work(bn);
}

void div_qr_prepared(limb_t* q, limb_t* r, const limb_t* a, std::size_t an,
                     const PreparedDivisor& pd, limb_t* work) {
  const std::size_t dn = pd.dn;
  limb_t* un = work;
  limb_t* rest = un + an + 1;
  shift_up(un, a, an, pd.shift);
  const limb_t v = reciprocal(pd.d[dn - 1]);
  // Quotient blocks of dn limbs from the top down, the odd-sized one first;
  // the extra top limb of un keeps every window's top below the divisor.
  const std::size_t qn = an + 1 - dn;
  std::size_t k = qn % dn == 0 ? dn : qn % dn;
  std::size_t pos = qn - k;
  for (;;) {
    if (k < kDivideConquerLimbs) {
      sb_div_qr(q + pos, un + pos, k + dn, pd.d, dn, v);
    } else {
      newton_block(q + pos, un + pos, k, pd.d, dn, pd.inv, rest);
    }
    if (pos == 0) break;
    pos -= dn;
    k = dn;
  }
  shift_down(r, un, dn, pd.shift);
}

namespace {

bool uses_newton(std::size_t an, std::size_t bn) {
  return bn >= kNewtonLimbs && an + 1 - bn >= bn / 2;
}

}  // namespace

std::size_t div_qr_work_size(std::size_t an, std::size_t bn) {
  if (bn <= 2) return 0;
  if (!uses_dc(an, bn)) return divrem_work_size(an, bn);
  if (uses_newton(an, bn)) {
    return prepared_divisor_size(bn) +
           std::max(prepare_divisor_work_size(bn), div_qr_prepared_work_size(an, bn));
  }
  return an + 1 + 2 * bn + dc_mul_work(an, bn);
}

void div_qr(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
            limb_t* work) {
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
  if (uses_newton(an, bn)) {
    PreparedDivisor pd;
    limb_t* rest = work + prepared_divisor_size(bn);
    prepare_divisor(pd, work, b, bn, rest);
    div_qr_prepared(q, r, a, an, pd, rest);
    return;
  }
  limb_t* un = work;         // an + 1 limbs: the dividend, normalised
  limb_t* vn = un + an + 1;  // bn limbs: the divisor, normalised
  limb_t* tp = vn + bn;      // bn limbs
  const int s = normalize(un, vn, a, an, b, bn);
  // The extra top limb of un is below vn's top limb, so no quotient limb
  // beyond an - bn + 1 arises.
  dc_div_qr(q, un, an + 1, vn, bn, reciprocal(vn[bn - 1]), tp, tp + bn);
  unnormalize_remainder(r, un, bn, s);
}

}  // namespace limb
