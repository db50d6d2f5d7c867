// Decimal digit helpers shared by the conversion routines: reading and
// writing runs of digits that fit one 64-bit word.
#pragma once

#include <cstdint>
#include <cstring>

namespace digits {

// Bytes 0x80..0xFF are never digits, whatever character they start.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads up to `max` digits (max <= 19) at *cursor into a word, advancing the
// cursor past them; returns the value and stores the count in *count. A byte
// is read only after the one before it was found to be a digit, so nothing
// past the first non-digit (the NUL at worst) is touched.
inline std::uint64_t read_chunk(const char** cursor, int max, int* count) {
  const char* c = *cursor;
  std::uint64_t v = 0;
  int k = 0;
  // Two digits per step halve the dependent multiply-add chain.
  while (k + 2 <= max) {
    unsigned d0 = static_cast<unsigned char>(c[k]) - '0';
    if (d0 > 9) goto done;
    unsigned d1 = static_cast<unsigned char>(c[k + 1]) - '0';
    if (d1 > 9) {
      v = v * 10 + d0;
      ++k;
      goto done;
    }
    v = v * 100 + d0 * 10 + d1;
    k += 2;
  }
  if (k < max) {
    unsigned d0 = static_cast<unsigned char>(c[k]) - '0';
    if (d0 <= 9) {
      v = v * 10 + d0;
      ++k;
    }
  }
done:
  *cursor = c + k;
  *count = k;
  return v;
}

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "80818283848586878889909192939495969798990";

// Writes v as exactly `n` digits (leading zeros kept), ending just before `end`.
inline void put_digits(char* end, std::uint64_t v, int n) {
  for (; n >= 2; n -= 2) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (n) *--end = static_cast<char>('0' + v % 10);
}

// How many digits v has (1 for 0).
inline int digit_count(std::uint64_t v) {
  static constexpr std::uint64_t kPow10[] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};
  // t = floor(bit length * log10(2)) is the digit count or one more.
  int t = ((64 - __builtin_clzll(v | 1)) * 1233) >> 12;
  return t == 0 ? 1 : t + 1 - (v < kPow10[t]);
}

}  // namespace digits
