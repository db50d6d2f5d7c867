// Karatsuba multiplication of balanced operands, down to the schoolbook
// rows of mul_basecase.cpp.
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
  // da, db and m, then either m's own product's scratch or t.
  return 4 * h + std::max(karatsuba_mul_n_work_size(h), 2 * h + 1);
}

void karatsuba_mul_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work) {
  if (n < kKaratsubaThreshold) {
    mul_basecase(r, a, n, b, n);
    return;
  }
  // a = a0 + B^h a1, b = b0 + B^h b1 with h >= l; then
  // a0 b1 + a1 b0 = a0 b0 + a1 b1 - (a0 - a1)(b0 - b1).
  const std::size_t h = n - n / 2, l = n / 2;
  karatsuba_mul_n(r, a, b, h, work);
  karatsuba_mul_n(r + 2 * h, a + h, b + h, l, work);

  limb_t* da = work.take(h);
  limb_t* db = work.take(h);
  limb_t* m = work.take(2 * h);
  const int sign = abs_diff(da, a, h, a + h, l) ^ abs_diff(db, b, h, b + h, l);
  karatsuba_mul_n(m, da, db, h, work);
  limb_t* t = work.take(2 * h + 1);  // where m's own scratch was

  // t = a0 b0 + a1 b1 -+ m: never negative, below B^(2h+1).
  copy(t, r, 2 * h);
  t[2 * h] = add_1(t + 2 * l, t + 2 * l, 2 * (h - l), add_n(t, t, r + 2 * h, 2 * l));
  if (sign) {
    t[2 * h] += add_n(t, t, m, 2 * h);
  } else {
    t[2 * h] -= sub_n(t, t, m, 2 * h);
  }
  limb_t carry = add_n(r + h, r + h, t, 2 * h + 1);
  carry_into(r + 3 * h + 1, 2 * n - (3 * h + 1), carry);
}

}  // namespace limb::detail
