// Test operands shaped to break carries, borrows and quotient estimates:
// zero, all ones, single bits, long runs of ones and zeros, small values in
// a wide number, values just around powers of two, and plain random bytes.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes shaped_operand(std::mt19937_64& rng, std::size_t width, int shape) {
  Bytes x(width, 0);
  auto bit = [&](std::size_t k) { x[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8)); };
  const std::size_t bits = 8 * width;
  switch (shape % 9) {
    case 0:
      break;  // zero
    case 1:
      std::fill(x.begin(), x.end(), 0xFF);
      break;
    case 2:
      bit(rng() % bits);
      break;
    case 3: {  // alternating runs of ones and zeros of random lengths
      bool one = rng() & 1;
      for (std::size_t k = 0; k < bits;) {
        std::size_t run = 1 + rng() % (rng() & 1 ? 8 : 200);
        for (std::size_t e = std::min(bits, k + run); k < e; ++k)
          if (one) bit(k);
        one = !one;
      }
      break;
    }
    case 4:  // a small value
      x[0] = static_cast<std::uint8_t>(rng());
      if (width > 1 && (rng() & 1)) x[1] = static_cast<std::uint8_t>(rng());
      break;
    case 5: {  // 2^k - 1
      std::size_t k = rng() % (bits + 1);
      for (std::size_t i = 0; i < k; ++i) bit(i);
      break;
    }
    case 6: {  // 2^k + small
      bit(rng() % bits);
      x[0] ^= static_cast<std::uint8_t>(rng() & 7);
      break;
    }
    case 7: {  // random low part of random length, top bit set or clear
      std::size_t len = 1 + rng() % width;
      for (std::size_t i = 0; i < len; ++i) x[i] = static_cast<std::uint8_t>(rng());
      break;
    }
    default:
      for (auto& b : x) b = static_cast<std::uint8_t>(rng());
      break;
  }
  return x;
}

inline constexpr int kShapes = 9;
