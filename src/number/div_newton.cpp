// Division by a reciprocal from Newton's iteration.
//
// X = newton_reciprocal(D), about B^(2n) / D, turns a quotient block into a
// product of the window's top with X's top (an estimate too small or too
// large by a few units) and one low product of the divisor by that
// estimate, which the remainder needs only to dn + 1 limbs. Where the
// transforms multiply, both products are taken mod B^N - 1 at half the
// length of a full product.
#include "number/div_newton.h"

#include <algorithm>
#include <cstdint>

#include "number/div_blocks.h"
#include "number/div_dc.h"
#include "number/div_schoolbook.h"
#include "number/mul.h"
#include "number/mul_internal.h"
#include "number/ntt.h"

namespace limb {

namespace {

// r[0..N) = (w[0..len) - r) mod B^N - 1, for len <= 2N: the window's
// residue less the product's, in the product's own limbs. B^N = 1, so a
// borrow out of the top comes back as -1 and a carry as +1.
void fold_minus(limb_t* r, std::size_t N, const limb_t* w, std::size_t len) {
  const std::size_t lo = std::min(len, N);
  limb_t borrow = sub_n(r, w, r, lo);
  for (std::size_t i = lo; i < N; ++i) {  // 0 - r[i] - borrow above the window
    const limb_t x = r[i];
    r[i] = 0 - x - borrow;
    borrow = (x | borrow) != 0;
  }
  limb_t carry = 0;
  if (len > N) {
    const std::size_t hi = len - N;
    carry = add_1(r + hi, r + hi, N - hi, add_n(r, r, w + N, hi));
  }
  if (borrow > carry) {
    sub_1(r, r, N, 1);  // the value is at least 1 here: no second borrow
  } else if (carry > borrow) {
    for (limb_t c = 1; c;) c = add_1(r, r, N, c);
  }
}

std::size_t newton_reciprocal_work_size(std::size_t n) { return 14 * n + 64; }

// X[0..n] = an approximation, within a few units, of B^(2n) / D for the
// normalised D[0..n). Newton's iteration doubles the correct limbs: from
// the reciprocal Xh of D's top h limbs, X = Xh B^l + Xh E / B^(2h) with
// E = B^(n+h) - D Xh. One guard limb (h = n/2 + 1) keeps the error from
// growing with the levels. work: newton_reciprocal_work_size(n) limbs.
void newton_reciprocal(limb_t* X, const limb_t* D, std::size_t n, Scratch work) {
  if (n < kReciprocalBaseLimbs) {
    limb_t* num = work.take(2 * n);  // B^(2n) - 1
    limb_t* r = work.take(n);
    for (std::size_t i = 0; i < 2 * n; ++i) num[i] = ~limb_t{0};
    divrem(X, r, num, 2 * n, D, n, work);
    return;
  }
  const std::size_t h = n / 2 + 1, l = n - h;
  limb_t* Xh = X + l;  // h + 1 limbs, in place
  newton_reciprocal(Xh, D + l, h, work);
  limb_t* T = work.take(n + h + 1);
  limb_t* P = work.take(n + h + 2);
  bool negative;  // E <= 0
  std::size_t en;
  if (const std::size_t N = detail::ntt_wrap_length_path(work.path(), n + 2, n + h, n, h + 1)) {
    // E = B^(n+h) - D Xh is far below B^N / 2 in size, so its residue
    // mod B^N - 1, B^(n+h-N) - (D Xh mod B^N - 1), determines it.
    detail::ntt_mul_wrap(T, N, D, n, Xh, h + 1, work);
    for (std::size_t i = 0; i < N; ++i) T[i] = ~T[i];  // B^N - 1 - T
    const std::size_t s = n + h - N;
    for (limb_t c = add_1(T + s, T + s, N - s, 1); c;) c = add_1(T, T, N, c);
    negative = T[N - 1] >> 63;  // then E = T - (B^N - 1)
    if (negative) {
      for (std::size_t i = 0; i < N; ++i) T[i] = ~T[i];
    }
    en = N;
  } else {
    mul(T, D, n, Xh, h + 1, work);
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
  mul(P, T + h, m, Xh, h + 1, work);
  const limb_t* C = P + h;  // Xh |E| / B^(2h)
  const std::size_t cn = m + 1 < n + 1 ? m + 1 : n + 1;
  if (negative) {
    sub_1(X + cn, X + cn, n + 1 - cn, sub_n(X, X, C, cn));
  } else {
    add_1(X + cn, X + cn, n + 1 - cn, add_n(X, X, C, cn));
  }
}

// The caller's one block is allocated (and zeroed) on every division, so
// slack here costs time at every width: the products' own bounds, which
// grow with the length, at the largest block (k = dn), rather than one
// bound of the whole.
std::size_t newton_block_work_size(std::size_t dn, TransformPath path) {
  std::size_t products = std::max(mul_work_size_bound(2 * dn + 2), mullo_work_size_bound(dn + 1));
  if (const std::size_t N = detail::ntt_wrap_length_path(path, dn + 2, SIZE_MAX, dn, dn + 1)) {
    products = std::max(products, N + detail::ntt_mul_wrap_path_work_size(path, N));
  }
  return 3 * dn + 3 + products;  // P and L below them
}

// The end of a quotient block: w[0..dn] holds the window less D Q as a
// signed number, which the estimate Q[0..k] leaves off by a few units of
// D either way; steps Q until the remainder lies in [0, D), then writes
// the block's k quotient limbs.
void settle_block(limb_t* qp, limb_t* Q, std::size_t k, limb_t* w, const limb_t* dp,
                  std::size_t dn) {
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

// The quotient estimate of a block of k limbs: the top k + 1 limbs of the
// window's top k + 1 limbs times X's, left in the first k + 1 limbs of
// `work`, which it takes. The product's low half is dropped at once, so
// that the remainder's products are made beside the estimate alone.
limb_t* estimate_quotient(const limb_t* w, std::size_t k, std::size_t dn, const limb_t* x_top,
                          Scratch& work) {
  Scratch product = work;
  limb_t* P = product.take(2 * k + 2);
  mul(P, w + dn - 1, k + 1, x_top - k, k + 1, product);
  copy(P, P + k + 1, k + 1);
  return work.take(k + 1);
}

// A quotient block, as in div_dc.cpp, with X = newton_reciprocal(D): the quotient is estimated from
// the top k + 1 limbs of the window and of X (too small or too large by a few units), and the
// remainder is needed only to dn + 1 limbs, a low product. X is given by its top limb, x_top =
// X + dn, since only the limbs below it that k reaches are read. qp may be w + dn: the quotient
// is written last, over the window's limbs above the remainder.
void newton_block(limb_t* qp, limb_t* w, std::size_t k, const limb_t* dp, std::size_t dn,
                  const limb_t* x_top, Scratch work) {
  limb_t* Q = estimate_quotient(w, k, dn, x_top, work);
  const std::size_t qn = normalized(Q, k + 1);
  // The remainder as a signed dn + 1 limb number, then brought into [0, D).
  if (const std::size_t N =
          qn ? detail::ntt_wrap_length_path(work.path(), dn + 2, SIZE_MAX, dn, qn) : 0) {
    // The remainder is far below B^N / 2 in size, so its residue mod
    // B^N - 1, the window's less D Q's, determines it.
    limb_t* r = work.take(N);
    detail::ntt_mul_wrap(r, N, dp, dn, Q, qn, work);
    fold_minus(r, N, w, k + dn);
    if (r[N - 1] >> 63) add_1(r, r, dn + 1, 1);  // negative: r - (B^N - 1)
    copy(w, r, dn + 1);
  } else {
    limb_t* L = work.take(dn + 1);
    if (qn == 0) {
      zero(L, dn + 1);
    } else {
      mullo(L, dp, dn, Q, qn, dn + 1, work);
    }
    sub_n(w, w, L, dn + 1);
  }
  settle_block(qp, Q, k, w, dp, dn);
}

// newton_block for blocks of up to k <= dn limbs: the estimate's product
// has k + 1 limbs a factor, the remainder's the divisor's length.
std::size_t newton_block_short_work_size(std::size_t dn, std::size_t k, TransformPath path) {
  std::size_t products = std::max(mul_work_size_bound(2 * k + 2), mullo_work_size_bound(dn + 1));
  if (const std::size_t N = detail::ntt_wrap_length_path(path, dn + 2, SIZE_MAX, dn, k + 1)) {
    products = std::max(products, N + detail::ntt_mul_wrap_path_work_size(path, N));
  }
  return 2 * k + 2 + dn + 1 + products;  // P, then L or r
}

// Quotient blocks of the lean division: half the divisor.
std::size_t lean_block(std::size_t dn) { return dn / 2; }

// For blocks of up to k limbs.
std::size_t newton_block_lean_work_size(std::size_t dn, std::size_t k) {
  return 4 * k + dn + 5 + mul_work_size_bound(2 * k + 2);  // P, L, T, the products
}

// newton_block for k <= lean_block(dn) with the scratch of products of
// k + 1 limbs: the remainder's low product D Q mod B^(dn+1) is summed from
// slices of D as long as Q, each multiplied on its own.
void newton_block_lean(limb_t* qp, limb_t* w, std::size_t k, const limb_t* dp, std::size_t dn,
                       const limb_t* x_top, Scratch work) {
  limb_t* Q = estimate_quotient(w, k, dn, x_top, work);
  const std::size_t qn = normalized(Q, k + 1);
  limb_t* L = work.take(dn + 1);
  limb_t* T = work.take(2 * k + 2);
  zero(L, dn + 1);
  for (std::size_t j = 0; qn > 0 && j < dn; j += k + 1) {
    const std::size_t len = std::min(k + 1, dn - j);
    const std::size_t keep = std::min(len + qn, dn + 1 - j);
    mul(T, dp + j, len, Q, qn, work);
    const limb_t carry = add_n(L + j, L + j, T, keep);
    add_1(L + j + keep, L + j + keep, dn + 1 - j - keep, carry);
  }
  sub_n(w, w, L, dn + 1);
  settle_block(qp, Q, k, w, dp, dn);
}

}  // namespace

std::size_t prepared_divisor_size(std::size_t bn) { return 2 * bn + 1; }
std::size_t prepare_divisor_work_size(std::size_t bn) { return newton_reciprocal_work_size(bn); }

void prepare_divisor(PreparedDivisor& pd, limb_t* store, const limb_t* b, std::size_t bn,
                     Scratch work) {
  limb_t* d = store;
  limb_t* x = store + bn;
  const int s = __builtin_clzll(b[bn - 1]);
  shift_left(d, b, bn, s);
  newton_reciprocal(x, d, bn, work);
  pd = PreparedDivisor{d, bn, s, x};
}

std::size_t div_qr_prepared_work_size(std::size_t an, std::size_t bn, TransformPath path) {
  return an + 1 + newton_block_work_size(bn, path);
}

void div_qr_prepared(limb_t* q, limb_t* r, const limb_t* a, std::size_t an,
                     const PreparedDivisor& pd, Scratch work) {
  const std::size_t dn = pd.dn;
  limb_t* un = work.take(an + 1);
  un[an] = shift_left(un, a, an, pd.shift);
  const limb_t v = reciprocal(pd.d[dn - 1]);
  // The extra top limb of un keeps every window's top below the divisor.
  for_each_quotient_block(an + 1 - dn, dn, [&](std::size_t pos, std::size_t k) {
    if (k < kDivideConquerLimbs) {
      sb_div_qr(q + pos, un + pos, k + dn, pd.d, dn, v);
    } else {
      newton_block(q + pos, un + pos, k, pd.d, dn, pd.reciprocal + dn, work);
    }
  });
  unnormalize_remainder(r, un, dn, pd.shift);
}

void prepare_divisor_in_place(PreparedDivisor& pd, limb_t* b, std::size_t bn, limb_t* reciprocal,
                              Scratch work) {
  const int s = __builtin_clzll(b[bn - 1]);
  shift_left(b, b, bn, s);
  newton_reciprocal(reciprocal, b, bn, work);
  pd = PreparedDivisor{b, bn, s, reciprocal};
}

std::size_t div_qr_prepared_in_place_work_size(std::size_t dn, TransformPath path,
                                               std::size_t lean_from) {
  return dn >= lean_from ? newton_block_lean_work_size(dn, lean_block(dn))
                         : newton_block_work_size(dn, path);
}

void div_qr_prepared_in_place(limb_t* q, limb_t* a, std::size_t an, const PreparedDivisor& pd,
                              Scratch work, std::size_t lean_from) {
  const std::size_t dn = pd.dn;
  a[an] = shift_left(a, a, an, pd.shift);
  const limb_t v = reciprocal(pd.d[dn - 1]);
  const bool lean = dn >= lean_from;
  for_each_quotient_block(
      an + 1 - dn, lean ? lean_block(dn) : dn, [&](std::size_t pos, std::size_t k) {
        if (k < kDivideConquerLimbs) {
          sb_div_qr(q + pos, a + pos, k + dn, pd.d, dn, v);
        } else if (lean) {
          newton_block_lean(q + pos, a + pos, k, pd.d, dn, pd.reciprocal + dn, work);
        } else {
          newton_block(q + pos, a + pos, k, pd.d, dn, pd.reciprocal + dn, work);
        }
      });
  unnormalize_remainder(a, a, dn, pd.shift);
}

std::size_t div_qr_top_work_size(std::size_t dn, std::size_t block, BlockRemainder how,
                                 TransformPath path) {
  if (block >= dn) return newton_block_work_size(dn, path);
  return how == BlockRemainder::lean ? newton_block_lean_work_size(dn, block)
                                     : newton_block_short_work_size(dn, block, path);
}

std::size_t div_qr_top_touch(std::size_t dn, std::size_t block, BlockRemainder how,
                             TransformPath path) {
  const std::size_t k = std::min(block, dn);
  const std::size_t estimate = 2 * k + 2 + mul_work_size(k + 1, k + 1, path);
  if (how == BlockRemainder::lean && k < dn) {
    return std::max(estimate, 3 * k + dn + 4 + mul_work_size(k + 1, k + 1, path));
  }
  std::size_t remainder = dn + 1 + mullo_work_size(dn, k + 1, dn + 1, path);
  if (const std::size_t N = detail::ntt_wrap_length_path(path, dn + 2, SIZE_MAX, dn, k + 1)) {
    remainder = N + detail::ntt_mul_wrap_path_work_size(path, N);
  }
  return std::max(estimate, k + 1 + remainder);
}

void div_qr_top(limb_t* a, std::size_t an, const limb_t* d, std::size_t dn, int shift,
                const limb_t* xh, std::size_t h, std::size_t block, BlockRemainder how,
                Scratch work) {
  a[an] = shift_left(a, a, an, shift);
  const limb_t v = reciprocal(d[dn - 1]);
  const limb_t* x_top = xh + h;
  const bool lean = block < dn && how == BlockRemainder::lean;
  for_each_quotient_block(an + 1 - dn, block, [&](std::size_t pos, std::size_t k) {
    limb_t* w = a + pos;
    if (k < kDivideConquerLimbs) {
      // Only the first block can be this short; the schoolbook division
      // wants its quotient apart from the window.
      limb_t q[kDivideConquerLimbs];
      sb_div_qr(q, w, k + dn, d, dn, v);
      copy(w + dn, q, k);
    } else if (lean) {
      newton_block_lean(w + dn, w, k, d, dn, x_top, work);
    } else {
      newton_block(w + dn, w, k, d, dn, x_top, work);
    }
  });
  // The shift back reads the limb above the remainder, which is zero
  // after the division but holds the quotient's lowest limb here.
  const limb_t q0 = a[dn];
  a[dn] = 0;
  unnormalize_remainder(a, a, dn, shift);
  a[dn] = q0;
}

}  // namespace limb
