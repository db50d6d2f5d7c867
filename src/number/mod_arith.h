// Products, powers and inverses modulo a prime below 2^64, for the set-up
// of the transforms of all three paths (roots, tables, scales and Garner's
// constants), at compile time as at run time.
#pragma once

#include <cstdint>
#include <type_traits>

#include "number/limbs.h"

namespace limb::detail {

// a b mod p. At run time one division instruction, where the compiler would
// call its library routine for the 128-bit remainder: the set-up of every
// transform (roots, tables, scales) makes a few hundred of these per prime.
// The instruction needs the high limb below p, true for a, b < p; other
// arguments take the general way.
constexpr std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b, std::uint64_t p) {
  const dlimb_t t = static_cast<dlimb_t>(a) * b;
  if (!std::is_constant_evaluated() && static_cast<std::uint64_t>(t >> 64) < p) {
    std::uint64_t r;
    div_2by1_direct(static_cast<std::uint64_t>(t >> 64), static_cast<std::uint64_t>(t), p, &r);
    return r;
  }
  return static_cast<std::uint64_t>(t % p);
}

constexpr std::uint64_t pow_mod(std::uint64_t b, std::uint64_t e, std::uint64_t p) {
  std::uint64_t r = 1;
  for (; e; e >>= 1) {
    if (e & 1) r = mul_mod(r, b, p);
    b = mul_mod(b, b, p);
  }
  return r;
}

// a^-1 mod p for a not a multiple of the prime p.
constexpr std::uint64_t inv_mod(std::uint64_t a, std::uint64_t p) {
  return pow_mod(a % p, p - 2, p);
}

}  // namespace limb::detail
