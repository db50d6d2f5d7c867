// Values and digit runs shaped in decimal: powers of ten and their
// neighbours, long runs of zeros between non-zero digits (whole empty
// blocks of the divide-and-conquer conversion), all nines, leading zeros.
#pragma once

#include <cstddef>
#include <random>
#include <string>

#include "gmp_oracle.h"

// A k with 10^k < 256^w, at most one below the largest (the digit count
// GMP reports may be one too high).
inline std::size_t max_power_of_ten(std::size_t w) {
  Z top;
  mpz_ui_pow_ui(top.v, 2, 8 * w);
  return mpz_sizeinbase(top.v, 10) - 2;
}

// z <- a value below 256^w of decimal shape `shape`; w >= 8.
inline void decimal_shaped(std::mt19937_64& rng, std::size_t w, int shape, Z& z) {
  const std::size_t kmax = max_power_of_ten(w);
  const std::size_t k = 1 + rng() % kmax;
  Z t;
  switch (shape) {
    case 0:  // 10^k
      mpz_ui_pow_ui(z.v, 10, k);
      break;
    case 1:  // 10^k - 1, all nines
      mpz_ui_pow_ui(z.v, 10, k);
      mpz_sub_ui(z.v, z.v, 1);
      break;
    case 2:  // x * 10^k + y: one long run of zeros in the middle
      mpz_ui_pow_ui(z.v, 10, kmax - 3);
      mpz_mul_ui(z.v, z.v, 1 + rng() % 999);
      mpz_ui_pow_ui(t.v, 10, rng() % (kmax / 3 + 1));
      mpz_add(z.v, z.v, t.v);
      mpz_add_ui(z.v, z.v, rng() % 1000);
      break;
    case 3: {  // non-zero digits at a few random places, zeros elsewhere
      mpz_set_ui(z.v, 0);
      for (int i = 0; i < 4; ++i) {
        mpz_ui_pow_ui(t.v, 10, rng() % kmax);
        mpz_mul_ui(t.v, t.v, 1 + rng() % 9);
        mpz_add(z.v, z.v, t.v);
      }
      break;
    }
    case 4:  // 256^w - 1
      mpz_ui_pow_ui(z.v, 2, 8 * w);
      mpz_sub_ui(z.v, z.v, 1);
      break;
    default: {  // 10^(19 * 2^j) + {-1, 0, 1}: the powers the conversion divides by
      std::size_t e = 19;
      while (2 * e <= kmax && rng() % 4 != 0) e *= 2;
      mpz_ui_pow_ui(z.v, 10, e);
      const int delta = static_cast<int>(rng() % 3) - 1;
      if (delta < 0) mpz_sub_ui(z.v, z.v, 1);
      if (delta > 0) mpz_add_ui(z.v, z.v, 1);
      break;
    }
  }
}
inline constexpr int kDecimalShapes = 6;

// A run of `len` digits: random, all nines, a one then zeros then a one, or
// random with long runs of zeros; `lead` 1 puts one leading zero, 2 makes
// the first half zeros.
inline std::string digit_run(std::mt19937_64& rng, std::size_t len, int shape, int lead) {
  std::string s(len, '0');
  switch (shape) {
    case 0:
      for (auto& c : s) c = static_cast<char>('0' + rng() % 10);
      break;
    case 1:
      s.assign(len, '9');
      break;
    case 2:
      s.front() = '1';
      s.back() = '1';
      break;
    default:
      for (std::size_t i = 0; i < len;) {
        std::size_t run = 1 + rng() % (len / 4 + 1);
        bool zeros = rng() & 1;
        for (std::size_t e = std::min(len, i + run); i < e; ++i)
          s[i] = zeros ? '0' : static_cast<char>('0' + rng() % 10);
      }
      break;
  }
  if (lead == 1) s.front() = '0';
  if (lead == 2) std::fill(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(len / 2), '0');
  return s;
}
