// Choice of multiplication algorithm by operand size, and the scratch each
// choice needs: schoolbook, Karatsuba, Toom-3, Toom-4, Toom-3x2, Toom-4x2 or the
// transforms for full products; truncated schoolbook, Mulders' split or
// the transforms for low products. The *_work_size functions follow the
// dispatch step by step, so a caller that sizes `work` with them never
// runs short (and a checked build's Scratch says so at once if one ever
// falls behind).
#include "number/mul.h"

#include <algorithm>
#include <utility>

#include "number/mul_internal.h"
#include "number/ntt.h"

namespace limb {

namespace {

using namespace detail;

// Whether a product of an >= bn limbs goes to the transforms: balanced
// ones from the threshold; unbalanced ones from half of it, once the
// product is half as long again as a balanced one at the threshold. Their
// cost follows the product's length, while the slices below cost a
// balanced product of bn limbs for every bn limbs of a, so that in between
// (from_decimal's joins, the shapes of the divisions' halves) the
// transforms are up to twice as fast.
bool uses_ntt(std::size_t an, std::size_t bn, TransformPath path) {
  const std::size_t t = ntt_threshold(path);
  return bn >= t || (2 * bn >= t && 2 * (an + bn) >= 3 * t);
}

// Whether a product of an > bn limbs below the transforms splits as
// Toom-3x2, where four products of about half b's length replace a
// balanced product of b's length and slices of the rest: from a quarter
// longer than b (two fifths with short operands, whose slices cost less)
// to 1.8 times as long, beyond which the slices do as well.
bool uses_toom32(std::size_t an, std::size_t bn) {
  if (5 * an > 9 * bn || !toom32_fits(an, bn)) return false;
  if (bn >= kToom32Threshold) return 4 * an >= 5 * bn;
  return bn >= kToom32ShortThreshold && 5 * an >= 7 * bn;
}

// Whether a product of an > bn limbs below the transforms splits as
// Toom-4x2: from where Toom-3x2 stops (1.8 times b's length) to 2.5
// times, beyond which its pieces grow past half of b and the slices do
// as well.
bool uses_toom42(std::size_t an, std::size_t bn) {
  return bn >= kToom42Threshold && 5 * an > 9 * bn && 2 * an <= 5 * bn && toom42_fits(an, bn);
}

// a[0..an) * b[0..bn) with an > bn, bn between the schoolbook and the
// transform ranges, outside Toom-3x2's shapes: bn-limb slices of a times b
// as balanced products, each added in at its place.
void mul_slices(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                Scratch work) {
  toom4_mul_n(r, a, b, bn, work);
  limb_t* t = work.take(2 * bn);
  std::size_t i = bn;
  for (; i + bn <= an; i += bn) {
    toom4_mul_n(t, a + i, b, bn, work);
    copy(r + i + bn, t + bn, bn);
    carry_into(r + i + bn, bn, add_n(r + i, r + i, t, bn));
  }
  if (i < an) {
    const std::size_t rest = an - i;
    mul(t, b, bn, a + i, rest, work);
    copy(r + i + bn, t + bn, rest);
    carry_into(r + i + bn, rest, add_n(r + i, r + i, t, bn));
  }
}

std::size_t mul_slices_work_size(std::size_t an, std::size_t bn, TransformPath path) {
  std::size_t inner = toom4_mul_n_work_size(bn);
  if (an % bn != 0) inner = std::max(inner, mul_work_size(bn, an % bn, path));
  return 2 * bn + inner;
}

// Mulders' short product: the full product of the low k limbs covers the
// low n limbs of a0 b0; the two cross terms are needed only to n - k limbs.
// k near 0.7 n balances one full product against two short ones.
std::size_t mullo_split(std::size_t n) { return std::max(n - n / 2, n * 7 / 10); }

void mullo_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work) {
  if (n < kMulloKaratsubaThreshold) {
    mullo_basecase(r, a, n, b, n, n);
    return;
  }
  if (n >= mullo_ntt_threshold(work.path())) {
    ntt_mul(r, n, a, n, b, n, work);
    return;
  }
  const std::size_t k = mullo_split(n), l = n - k;
  {
    Scratch low = work;
    limb_t* t = low.take(2 * k);
    if (a == b) {
      toom4_sqr_n(t, a, k, low);
    } else {
      toom4_mul_n(t, a, b, k, low);
    }
    copy(r, t, n);
  }
  // The cross terms, in the same limbs: l for each and its scratch above.
  // A square's two are the same.
  limb_t* t = work.take(l);
  mullo_n(t, a + k, b, l, work);
  add_n(r + k, r + k, t, l);
  if (a != b) mullo_n(t, a, b + k, l, work);
  add_n(r + k, r + k, t, l);
}

std::size_t mullo_n_work_size(std::size_t n, TransformPath path) {
  if (n < kMulloKaratsubaThreshold) return 0;
  if (n >= mullo_ntt_threshold(path)) return ntt_mul_path_work_size(path, n, n, n);
  const std::size_t k = mullo_split(n), l = n - k;
  return std::max(2 * k + toom4_mul_n_work_size(k), l + mullo_n_work_size(l, path));
}

}  // namespace

std::size_t mul_work_size(std::size_t an, std::size_t bn, TransformPath path) {
  if (an < bn) std::swap(an, bn);
  if (bn < kKaratsubaThreshold) return 0;
  if (uses_ntt(an, bn, path)) return ntt_mul_path_work_size(path, an + bn, an, bn);
  if (an == bn) return toom4_mul_n_work_size(bn);
  if (uses_toom32(an, bn)) return toom32_mul_work_size(an, bn, path);
  if (uses_toom42(an, bn)) return toom42_mul_work_size(an, bn, path);
  return mul_slices_work_size(an, bn, path);
}

void mul(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
         Scratch work) {
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  // A square (the same limbs as both factors) takes the squaring
  // routines, which need no more scratch than the products.
  const bool square = a == b && an == bn;
  if (square && bn < kSqrKaratsubaThreshold) {
    sqr_basecase(r, a, an);
  } else if (bn < kKaratsubaThreshold) {
    mul_basecase(r, a, an, b, bn);
  } else if (uses_ntt(an, bn, work.path())) {
    ntt_mul(r, an + bn, a, an, b, bn, work);
  } else if (square) {
    toom4_sqr_n(r, a, bn, work);
  } else if (an == bn) {
    toom4_mul_n(r, a, b, bn, work);
  } else if (uses_toom32(an, bn)) {
    toom32_mul(r, a, an, b, bn, work);
  } else if (uses_toom42(an, bn)) {
    toom42_mul(r, a, an, b, bn, work);
  } else {
    mul_slices(r, a, an, b, bn, work);
  }
}

std::size_t mullo_work_size(std::size_t an, std::size_t bn, std::size_t n, TransformPath path) {
  an = std::min(an, n);
  bn = std::min(bn, n);
  if (an < bn) std::swap(an, bn);
  if (bn == 0) return 0;
  if (an + bn <= n) return mul_work_size(an, bn, path);
  if (bn < kMulloKaratsubaThreshold) return 0;
  if (bn >= mullo_ntt_threshold(path)) return ntt_mul_path_work_size(path, n, an, bn);
  if (bn < n) {
    const std::size_t top = an - (n - bn);
    return std::max(mul_work_size(n - bn, bn, path), bn + mullo_work_size(top, bn, bn, path));
  }
  return mullo_n_work_size(n, path);
}

void mullo(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
           std::size_t n, Scratch work) {
  an = std::min(an, n);
  bn = std::min(bn, n);
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  if (bn == 0) {
    zero(r, n);
  } else if (an + bn <= n) {
    mul(r, a, an, b, bn, work);
    zero(r + an + bn, n - an - bn);
  } else if (bn < kMulloKaratsubaThreshold) {
    mullo_basecase(r, a, an, b, bn, n);
  } else if (bn >= mullo_ntt_threshold(work.path())) {
    ntt_mul(r, n, a, an, b, bn, work);
  } else if (bn < n) {
    // The low n - bn limbs of a times all of b fill r exactly; the rest of a
    // meets b only in a short product of bn limbs.
    mul(r, a, n - bn, b, bn, work);
    const std::size_t top = an - (n - bn);
    limb_t* t = work.take(bn);
    mullo(t, a + (n - bn), top, b, bn, bn, work);
    add_n(r + (n - bn), r + (n - bn), t, bn);
  } else {
    mullo_n(r, a, b, n, work);
  }
}

}  // namespace limb
