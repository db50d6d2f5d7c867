// Schoolbook squares: each product a_i a_j with i < j is formed once, the
// sum of them doubled, and the squares a_i^2 added along the diagonal.
// Half the partial products of mul_basecase, for one pass over 2n limbs.
#include "number/carry_chain.h"
#include "number/mul_adx.h"
#include "number/mul_internal.h"

namespace limb::detail {

namespace {

// r[0..2n) = a^2 for n >= 2, given the rows (the sums of a_i a_j, i < j)
// by `mul`, which sets r[0..len) to a[0..len) * b and returns the high
// limb, and `addmul`, which adds a[0..len) * b into r[0..len) and returns
// the carry out.
template <class Mul, class AddMul>
void sqr_rows(limb_t* r, const limb_t* a, std::size_t n, Mul mul, AddMul addmul) {
  // Row i adds a[i] a[i+1..n) at position 2i + 1; its carry lands at
  // n + i, where no earlier row has written yet. r[0] and r[2n-1] stay
  // out of the rows and count as zero below.
  r[n] = mul(r + 1, a + 1, n - 1, a[0]);
  for (std::size_t i = 1; i + 1 < n; ++i)
    r[n + i] = addmul(r + 2 * i + 1, a + i + 1, n - 1 - i, a[i]);
  // Doubled (each limb takes the top bit of the one below) and the
  // diagonal added, in one pass: the rows' sum is below B^(2n-1) / 2, so
  // the doubling's top bit lands in r[2n-1] and nothing carries out.
  unsigned char carry = 0;
  limb_t below = 0;  // the rows' limb under the current pair
  for (std::size_t i = 0; i < n; ++i) {
    const limb_t x0 = i == 0 ? 0 : r[2 * i];
    const limb_t x1 = i + 1 == n ? 0 : r[2 * i + 1];
    const dlimb_t sq = static_cast<dlimb_t>(a[i]) * a[i];
    carry = chain::adc<chain::kFlagCarry>(carry, (x0 << 1) | (below >> 63), static_cast<limb_t>(sq),
                                          &r[2 * i]);
    carry = chain::adc<chain::kFlagCarry>(carry, (x1 << 1) | (x0 >> 63),
                                          static_cast<limb_t>(sq >> 64), &r[2 * i + 1]);
    below = x1;
  }
}

void sqr_one(limb_t* r, limb_t a) {
  const dlimb_t sq = static_cast<dlimb_t>(a) * a;
  r[0] = static_cast<limb_t>(sq);
  r[1] = static_cast<limb_t>(sq >> 64);
}

}  // namespace

void sqr_basecase(limb_t* r, const limb_t* a, std::size_t n) {
  if (n < kSqrRowsThreshold) return mul_basecase(r, a, n, a, n);
#ifdef FWCALC_HAVE_ADX_ROWS
  if (adx_available()) {
    return sqr_rows(
        r, a, n,
        [](limb_t* rp, const limb_t* ap, std::size_t len, limb_t b) {
          return row_mul_1(rp, ap, len, b);
        },
        [](limb_t* rp, const limb_t* ap, std::size_t len, limb_t b) {
          return row_addmul_1(rp, ap, len, b);
        });
  }
#endif
  sqr_basecase_portable(r, a, n);
}

void sqr_basecase_portable(limb_t* r, const limb_t* a, std::size_t n) {
  if (n == 1) return sqr_one(r, a[0]);
  sqr_rows(
      r, a, n,
      [](limb_t* rp, const limb_t* ap, std::size_t len, limb_t b) { return mul_1(rp, ap, len, b); },
      [](limb_t* rp, const limb_t* ap, std::size_t len, limb_t b) {
        return addmul_1(rp, ap, len, b);
      });
}

}  // namespace limb::detail
