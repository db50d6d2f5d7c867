// Schoolbook and Karatsuba multiplication.
//
// The schoolbook loops consume two limbs of the multiplier per pass, so each
// limb of the result is loaded and stored half as often as with one row per
// pass; that is most of what separates a plain loop from a tuned one.
#include <algorithm>

#include "number/mul_adx.h"
#include "number/mul_internal.h"

namespace limb::detail {

namespace {

// r[0..n) += a[0..n) * (b0 + B*b1); returns the two limbs that leave the top
// (positions n and n+1) in *lo and *hi.
inline void addmul_2(limb_t* r, const limb_t* a, std::size_t n, limb_t b0, limb_t b1, limb_t* lo,
                     limb_t* hi) {
  limb_t c0 = 0, c1 = 0;  // pending for positions i and i+1
  for (std::size_t i = 0; i < n; ++i) {
    const limb_t x = a[i];
    dlimb_t t0 = static_cast<dlimb_t>(x) * b0 + r[i] + c0;
    r[i] = static_cast<limb_t>(t0);
    dlimb_t t1 = static_cast<dlimb_t>(x) * b1 + static_cast<limb_t>(t0 >> 64) + c1;
    c0 = static_cast<limb_t>(t1);
    c1 = static_cast<limb_t>(t1 >> 64);
  }
  *lo = c0;
  *hi = c1;
}

#ifdef FWCALC_HAVE_ADX_ROWS
// addmul_1 by the two-chain kernel, the n % 4 lowest limbs first in C.
inline limb_t row_addmul_1_adx(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  const std::size_t k = n % 4;
  limb_t carry = addmul_1(r, a, k, b);
  if (n >= 4) carry = addmul_1_adx_blocks(r + k, a + k, n - k, b, carry);
  return carry;
}

void mul_basecase_adx(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn) {
  r[an] = mul_1(r, a, an, b[0]);
  for (std::size_t j = 1; j < bn; ++j) r[j + an] = row_addmul_1_adx(r + j, a, an, b[j]);
}

void mullo_basecase_adx(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                        std::size_t n) {
  std::size_t len = std::min(an, n);
  limb_t c = mul_1(r, a, len, b[0]);
  if (len < n) r[len] = c;
  for (std::size_t j = 1; j < bn; ++j) {
    len = std::min(an, n - j);
    c = row_addmul_1_adx(r + j, a, len, b[j]);
    if (j + len < n) r[j + len] = c;
  }
}
#endif

// Returns 1 and d = y - x if x < y, else 0 and d = x - y; x has xn limbs, y
// has yn <= xn, d gets xn.
int abs_diff(limb_t* d, const limb_t* x, std::size_t xn, const limb_t* y, std::size_t yn) {
  bool x_less = false;
  if (normalized(x + yn, xn - yn) == 0) x_less = cmp(x, y, yn) < 0;
  if (x_less) {
    sub_n(d, y, x, yn);
    zero(d + yn, xn - yn);  // the high limbs of x are zero
    return 1;
  }
  limb_t borrow = sub_n(d, x, y, yn);
  sub_1(d + yn, x + yn, xn - yn, borrow);
  return 0;
}

}  // namespace

void mul_basecase(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn) {
#ifdef FWCALC_HAVE_ADX_ROWS
  if (adx_available()) return mul_basecase_adx(r, a, an, b, bn);
#endif
  mul_basecase_portable(r, a, an, b, bn);
}

void mul_basecase_portable(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b,
                           std::size_t bn) {
  r[an] = mul_1(r, a, an, b[0]);
  std::size_t j = 1;
  for (; j + 1 < bn; j += 2) addmul_2(r + j, a, an, b[j], b[j + 1], &r[j + an], &r[j + an + 1]);
  if (j < bn) r[j + an] = addmul_1(r + j, a, an, b[j]);
}

void mullo_basecase(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                    std::size_t n) {
#ifdef FWCALC_HAVE_ADX_ROWS
  if (adx_available()) return mullo_basecase_adx(r, a, an, b, bn, n);
#endif
  mullo_basecase_portable(r, a, an, b, bn, n);
}

void mullo_basecase_portable(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b,
                             std::size_t bn, std::size_t n) {
  // Row j adds a * b[j] at position j, cut at position n. Limbs that a row
  // carries out below n land where no earlier row has written yet.
  std::size_t len = std::min(an, n);
  limb_t c = mul_1(r, a, len, b[0]);
  if (len < n) r[len] = c;
  std::size_t j = 1;
  for (; j + 1 < bn; j += 2) {
    len = std::min(an, n - j);
    limb_t lo, hi;
    addmul_2(r + j, a, len, b[j], b[j + 1], &lo, &hi);
    if (j + len < n) r[j + len] = lo;
    if (j + len + 1 < n) r[j + len + 1] = hi;
  }
  if (j < bn) {
    len = std::min(an, n - j);
    c = addmul_1(r + j, a, len, b[j]);
    if (j + len < n) r[j + len] = c;
  }
}

std::size_t karatsuba_mul_n_work(std::size_t n) {
  if (n < kKaratsubaThreshold) return 0;
  const std::size_t h = n - n / 2;
  return std::max(4 * h + karatsuba_mul_n_work(h), 6 * h + 1);
}

void karatsuba_mul_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, limb_t* work) {
  if (n < kKaratsubaThreshold) {
    mul_basecase(r, a, n, b, n);
    return;
  }
  // a = a0 + B^h a1, b = b0 + B^h b1 with h >= l; then
  // a0 b1 + a1 b0 = a0 b0 + a1 b1 - (a0 - a1)(b0 - b1).
  const std::size_t h = n - n / 2, l = n / 2;
  karatsuba_mul_n(r, a, b, h, work);
  karatsuba_mul_n(r + 2 * h, a + h, b + h, l, work);

  limb_t* da = work;
  limb_t* db = da + h;
  limb_t* m = db + h;     // 2h limbs
  limb_t* t = m + 2 * h;  // 2h + 1 limbs, after m's own scratch is done with
  const int sign = abs_diff(da, a, h, a + h, l) ^ abs_diff(db, b, h, b + h, l);
  karatsuba_mul_n(m, da, db, h, work + 4 * h);

  // t = a0 b0 + a1 b1 -+ m: never negative, below B^(2h+1).
  copy(t, r, 2 * h);
  t[2 * h] = add_1(t + 2 * l, t + 2 * l, 2 * (h - l), add_n(t, t, r + 2 * h, 2 * l));
  if (sign) {
    t[2 * h] += add_n(t, t, m, 2 * h);
  } else {
    t[2 * h] -= sub_n(t, t, m, 2 * h);
  }
  limb_t carry = add_n(r + h, r + h, t, 2 * h + 1);
  add_1(r + 3 * h + 1, r + 3 * h + 1, 2 * n - (3 * h + 1), carry);
}

}  // namespace limb::detail
