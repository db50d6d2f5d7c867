// Karatsuba multiplication of balanced operands, down to the schoolbook
// rows of mul_basecase.cpp, and squares down to those of mul_sqr.cpp: a
// square's three half-size products are squares too, and (a0 - a1)^2 needs
// neither b's difference nor a sign.
#include <algorithm>

#include "number/mul_internal.h"

namespace limb::detail {

namespace {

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

std::size_t karatsuba_mul_n_work_size(std::size_t n) {
  if (n < kKaratsubaThreshold) return 0;
  const std::size_t h = n - n / 2;
  // da, db and m, then m's own product's scratch.
  return 4 * h + karatsuba_mul_n_work_size(h);
}

namespace {

// b is not read when squaring (kSquare).
template <bool kSquare>
void karatsuba(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work) {
  if (n < (kSquare ? kSqrKaratsubaThreshold : kKaratsubaThreshold)) {
    if constexpr (kSquare) {
      sqr_basecase(r, a, n);
    } else {
      mul_basecase(r, a, n, b, n);
    }
    return;
  }
  // a = a0 + B^h a1, b = b0 + B^h b1 with h >= l; then
  // a0 b1 + a1 b0 = a0 b0 + a1 b1 - (a0 - a1)(b0 - b1).
  const std::size_t h = n - n / 2, l = n / 2;
  limb_t* da = work.take(h);
  limb_t* db = work.take(h);
  limb_t* m = work.take(2 * h);
  int sign = abs_diff(da, a, h, a + h, l);
  if constexpr (kSquare) {
    sign = 0;  // m is a square
    db = da;
  } else {
    sign ^= abs_diff(db, b, h, b + h, l);
  }
  karatsuba<kSquare>(r, a, b, h, work);
  karatsuba<kSquare>(r + 2 * h, a + h, b + h, l, work);
  karatsuba<kSquare>(m, da, db, h, work);

  // With z0 = a0 b0 = L0 + B^h H0 and z2 = a1 b1 = L2 + B^h H2 (L0, H0, L2
  // of h limbs, H2 of 2l - h), the product is
  //   L0 + B^h (L0 + H0 + L2) + B^2h (H0 + L2 + H2) + B^3h H2 -+ B^h m,
  // so the sum t = H0 + L2 serves both middle quarters: three additions of
  // h limbs in place instead of copying z0 and adding z0 + z2 whole.
  limb_t* q1 = r + h;
  limb_t* q2 = r + 2 * h;
  limb_t* q3 = r + 3 * h;
  const std::size_t top = 2 * l - h;        // limbs of H2
  const limb_t c_t = add_n(q2, q1, q2, h);  // t, in the third quarter
  const limb_t c_1 = add_n(q1, q2, r, h);   // t + L0, in the second
  limb_t c_2 = add_n(q2, q2, q3, top);      // t + H2, in the third
  c_2 = carry_into(q2 + top, h - top, c_2);
  // Carries: c_t and c_1 out of the second quarter, c_t and c_2 out of the
  // third; then m, over both.
  limb_t c_3 = c_t + c_2 + add_limb_into(q2, h, c_t + c_1);
  limb_t borrow = 0;
  if (sign) {
    c_3 += add_n(q1, q1, m, 2 * h);
  } else {
    borrow = sub_n(q1, q1, m, 2 * h);
  }
  // The middle term is non-negative, so the product's top absorbs what is
  // left: a carry of at most 3, or a borrow when nothing carried.
  if (c_3 >= borrow) {
    add_limb_into(q3, 2 * n - 3 * h, c_3 - borrow);
  } else {
    borrow_from(q3, 2 * n - 3 * h, 1);
  }
}

}  // namespace

void karatsuba_mul_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work) {
  karatsuba<false>(r, a, b, n, work);
}

void karatsuba_sqr_n(limb_t* r, const limb_t* a, std::size_t n, Scratch work) {
  karatsuba<true>(r, a, a, n, work);
}

}  // namespace limb::detail
