// Schoolbook products: the full product and the low part of one, row by
// row.
//
// The portable loops consume two limbs of the multiplier per pass, so each
// limb of the result is loaded and stored half as often as with one row per
// pass; that is most of what separates a plain loop from a tuned one. With
// the instructions of mul_adx.h the rows run on two carry chains instead.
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
void mul_basecase_adx(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn) {
  r[an] = row_mul_1(r, a, an, b[0]);
  for (std::size_t j = 1; j < bn; ++j) r[j + an] = row_addmul_1(r + j, a, an, b[j]);
}

void mullo_basecase_adx(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                        std::size_t n) {
  std::size_t len = std::min(an, n);
  limb_t c = row_mul_1(r, a, len, b[0]);
  if (len < n) r[len] = c;
  for (std::size_t j = 1; j < bn; ++j) {
    len = std::min(an, n - j);
    c = row_addmul_1(r + j, a, len, b[j]);
    if (j + len < n) r[j + len] = c;
  }
}
#endif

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

}  // namespace limb::detail
