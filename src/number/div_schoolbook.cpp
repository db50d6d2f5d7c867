// Division by one limb, by two, and long division by more, one quotient
// limb per step: each step estimates the limb from the top of the partial
// remainder by a division by the top limb(s) of the divisor through their
// reciprocal, and repairs an estimate that was too large.
#include "number/div_schoolbook.h"

#include "number/mul_adx.h"

namespace limb {

namespace {

// Reciprocal of the normalised two-limb divisor (d1, d0) for div_3by2:
// floor((B^3 - 1) / (d1 B + d0)) - B, from v = reciprocal(d1), the
// one-limb reciprocal, corrected for d0 (Moller and Granlund).
limb_t reciprocal_2(limb_t d1, limb_t d0, limb_t v) {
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
  if (__builtin_expect(rr >= d, 0)) {
    ++q1;
    rr -= d;
  }
  *r = rr;
  return q1;
}

}  // namespace

limb_t divrem_1(limb_t* q, const limb_t* a, std::size_t n, limb_t d) {
  if (n == 0) return 0;
  int s = __builtin_clzll(d);
  limb_t dn = d << s;
  limb_t v = reciprocal(dn);
  limb_t r;
  if (s == 0) {
    q[n - 1] = div_top(a[n - 1], dn, &r);
    for (std::size_t i = n - 1; i-- > 0;) q[i] = div_2by1(r, a[i], dn, v, &r);
    return r;
  }
  // Divide (a << s) by (d << s): same quotient, remainder shifted by s.
  r = a[n - 1] >> (64 - s);
  for (std::size_t i = n; i-- > 0;) {
    limb_t u = a[i] << s;
    if (i > 0) u |= a[i - 1] >> (64 - s);
    q[i] = div_2by1(r, u, dn, v, &r);
  }
  return r >> s;
}

void div_qr_2(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b) {
  const int s = __builtin_clzll(b[1]);
  const limb_t d1 = s ? (b[1] << s) | (b[0] >> (64 - s)) : b[1];
  const limb_t d0 = b[0] << s;
  const dlimb_t d = (static_cast<dlimb_t>(d1) << 64) | d0;
  const limb_t v = reciprocal_2(d1, d0, reciprocal(d1));
  // The dividend shifted left by s, one limb at a time from the top.
  auto limb_at = [&](std::size_t i) {  // limb i of a << s, i <= an
    limb_t hi = i < an ? a[i] << s : 0;
    return s && i > 0 ? hi | (a[i - 1] >> (64 - s)) : hi;
  };
  dlimb_t rem = (static_cast<dlimb_t>(limb_at(an)) << 64) | limb_at(an - 1);
  std::size_t j = an - 1;
  if (static_cast<limb_t>(rem >> 64) == 0) {
    // Nothing shifted out of the top: the top two limbs are below 2 d, so
    // their quotient digit is a comparison rather than a 3/2 step (a mask,
    // as it goes either way on random data).
    rem = (rem << 64) | limb_at(an - 2);
    const limb_t top = limb_t{0} - (rem >= d);
    rem -= d & ((static_cast<dlimb_t>(top) << 64) | top);
    q[--j] = top & 1;
  }
  while (j-- > 0) {
    q[j] =
        div_3by2(static_cast<limb_t>(rem >> 64), static_cast<limb_t>(rem), limb_at(j), d, v, &rem);
  }
  rem >>= s;
  r[0] = static_cast<limb_t>(rem);
  r[1] = static_cast<limb_t>(rem >> 64);
}

namespace detail {

limb_t submul_1_portable(limb_t* r, const limb_t* a, std::size_t n, limb_t b, limb_t borrow) {
  for (std::size_t i = 0; i < n; ++i) {
    dlimb_t p = static_cast<dlimb_t>(a[i]) * b + borrow;
    limb_t lo = static_cast<limb_t>(p);
    borrow = static_cast<limb_t>(p >> 64);
    limb_t x = r[i];
    r[i] = x - lo;
    borrow += x < lo;
  }
  return borrow;
}

}  // namespace detail

limb_t submul_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
#ifdef FWCALC_HAVE_ADX_ROWS
  // The schoolbook divisions' inner loop.
  if (n >= 4 && detail::adx_available()) return detail::submul_1_adx(r, a, n, b);
#endif
  return detail::submul_1_portable(r, a, n, b, 0);
}

limb_t sb_div_qr(limb_t* qp, limb_t* np, std::size_t nn, const limb_t* dp, std::size_t dn,
                 limb_t v) {
  limb_t* top = np + nn - dn;
  limb_t qh = cmp(top, dp, dn) >= 0;
  if (qh) sub_n(top, top, dp, dn);
  const limb_t d1 = dp[dn - 1];
  const limb_t d0 = dp[dn - 2];
  const dlimb_t d = (static_cast<dlimb_t>(d1) << 64) | d0;
  // Each quotient limb comes from the window's top three limbs divided by
  // the divisor's top two: never too small, and too large by one at most,
  // so one add-back repairs it. That division also leaves the window's top
  // two limbs, so the row below multiplies only the other dn - 2.
  const limb_t v2 = reciprocal_2(d1, d0, v);
  for (std::size_t j = nn - dn; j-- > 0;) {
    limb_t* w = np + j;  // the window w[0..dn], its top dn limbs below d
    const limb_t n2 = w[dn], n1 = w[dn - 1], n0 = w[dn - 2];
    limb_t q;
    if (n2 == d1 && n1 == d0) {
      // Then the window is at least (B - 1) d, and below B d.
      q = ~limb_t{0};
      w[dn] = n2 - submul_1(w, dp, dn, q);
    } else {
      dlimb_t rem;
      q = div_3by2(n2, n1, n0, d, v2, &rem);
      const limb_t borrow = submul_1(w, dp, dn - 2, q);
      limb_t r0 = static_cast<limb_t>(rem), r1 = static_cast<limb_t>(rem >> 64);
      const limb_t b0 = r0 < borrow;
      r0 -= borrow;
      const limb_t b1 = r1 < b0;
      r1 -= b0;
      w[dn - 2] = r0;
      if (b1) {  // q was one too large
        --q;
        r1 += d1 + add_n(w, w, dp, dn - 1);
      }
      w[dn - 1] = r1;
      w[dn] = 0;
    }
    qp[j] = q;
  }
  return qh;
}

int normalize(limb_t* un, limb_t* vn, const limb_t* a, std::size_t an, const limb_t* b,
              std::size_t bn) {
  const int s = __builtin_clzll(b[bn - 1]);
  shift_left(vn, b, bn, s);
  un[an] = shift_left(un, a, an, s);
  return s;
}

void divrem(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
            Scratch work) {
  limb_t* un = work.take(an + 1);  // the dividend, normalised
  limb_t* vn = work.take(bn);      // the divisor, normalised
  const int s = normalize(un, vn, a, an, b, bn);
  const limb_t v = reciprocal(vn[bn - 1]);
  if (un[an] == 0) {
    // Nothing shifted out of the top (always so for a divisor with its top
    // bit set): the top quotient limb is the comparison sb_div_qr starts
    // with, one step of multiplications fewer.
    q[an - bn] = sb_div_qr(q, un, an, vn, bn, v);
  } else {
    // The top limb un[an] is below the normalised divisor's, so the
    // quotient has an - bn + 1 limbs and no top limb beyond them.
    sb_div_qr(q, un, an + 1, vn, bn, v);
  }
  unnormalize_remainder(r, un, bn, s);
}

}  // namespace limb
