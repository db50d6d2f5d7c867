// Decimal reading and writing of fixed-width numbers, 19 digits at a time:
// 10^19 is the largest power of ten below 2^64, so each step is one pass of
// single-word multiplication or division over the significant limbs. Long
// numbers and long digit runs go to the divide-and-conquer routines of
// radix.h instead, whose cost grows like that of a multiplication.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "driver/alloc.h"
#include "number/limbs.h"
#include "number/num.h"
#include "number/radix.h"

namespace {

using limb::limb_t;

constexpr int kChunkDigits = 19;
constexpr limb_t kChunkBase = 10000000000000000000ull;  // 10^19, top bit set
constexpr std::size_t kInlineLimbs = 32;

constexpr limb_t kPow10[kChunkDigits + 1] = {1ull,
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

// Bytes 0x80..0xFF are never digits, whatever character they start.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Writes v as exactly `n` digits (leading zeros kept), ending just before `end`.
inline void put_digits(char* end, limb_t v, int n) {
  while (n-- > 0) {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

// Digits of v < 10^19.
inline int digit_count(limb_t v) {
  int n = 1;
  while (n < kChunkDigits && v >= kPow10[n]) ++n;
  return n;
}

}  // namespace

const char* num_from_decimal(const char* cursor, std::uint8_t* dst, std::int32_t width) {
  if (width <= 8) {
    limb_t v = 0;
    while (is_digit(*cursor)) v = v * 10 + static_cast<limb_t>(*cursor++ - '0');
    std::memcpy(dst, &v, static_cast<std::size_t>(width));  // only the low bytes count
    return cursor;
  }
  const std::size_t n = limb::limbs_for(width);
  if (n >= limb::kFromDecimalChunks) {
    const char* end = cursor;
    while (is_digit(*end)) ++end;
    const std::size_t len = static_cast<std::size_t>(end - cursor);
    if (len >= kChunkDigits * limb::kFromDecimalChunks) {
      ScratchArray<limb_t, 1> scratch(n + limb::from_decimal_work_size(n, len));
      limb_t* x = scratch.get();
      limb::from_decimal(x, n, cursor, len, x + n);
      limb::store(dst, x, width);
      return end;
    }
  }
  ScratchArray<limb_t, kInlineLimbs> scratch(n);
  limb_t* x = scratch.get();
  std::size_t used = 0;  // limbs of x that may be non-zero
  while (is_digit(*cursor)) {
    limb_t chunk = 0;
    int k = 0;
    for (; k < kChunkDigits && is_digit(*cursor); ++k)
      chunk = chunk * 10 + static_cast<limb_t>(*cursor++ - '0');
    // x = x * 10^k + chunk, keeping only the limbs the width holds.
    limb_t carry = limb::mul_1(x, x, used, kPow10[k], chunk);
    if (carry != 0 && used < n) x[used++] = carry;
  }
  limb::store(dst, x, width);
  return cursor;
}

namespace {

// Limbs of scratch that writing a number of `width` bytes (width > 8) needs.
std::size_t to_decimal_scratch(std::int32_t width) {
  const std::size_t n = limb::limbs_for(width);
  // x, then the base-10^19 chunks of the value, least significant first.
  // A chunk holds just over 63 bits, so 64n bits need at most n + n/63 + 1.
  std::size_t rest = n + n / 63 + 1;
  if (n >= limb::kToDecimalLimbs) rest = std::max(rest, limb::to_decimal_work_size(n));
  return n + rest;
}

// num_to_decimal with its scratch supplied: to_decimal_scratch(width) limbs.
std::size_t to_decimal_with(const std::uint8_t* number, std::int32_t width, char* out,
                            limb_t* scratch) {
  const std::size_t n = limb::limbs_for(width);
  limb_t* x = scratch;
  limb_t* chunks = x + n;
  limb::load(x, number, width);
  std::size_t used = limb::normalized(x, n);
  if (used >= limb::kToDecimalLimbs) return limb::to_decimal(x, used, out, chunks);
  std::size_t count = 0;
  const limb_t inv = limb::reciprocal(kChunkBase);
  while (used > 0) {
    limb_t r = 0;
    for (std::size_t i = used; i-- > 0;) x[i] = limb::div_2by1(r, x[i], kChunkBase, inv, &r);
    chunks[count++] = r;
    if (x[used - 1] == 0) --used;
  }
  if (count == 0) {
    out[0] = '0';
    return 1;
  }
  int top = digit_count(chunks[count - 1]);
  put_digits(out + top, chunks[count - 1], top);
  char* p = out + top;
  for (std::size_t i = count - 1; i-- > 0;) {
    p += kChunkDigits;
    put_digits(p, chunks[i], kChunkDigits);
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t small_to_decimal(const std::uint8_t* number, std::int32_t width, char* out) {
  limb_t v = 0;
  std::memcpy(&v, number, static_cast<std::size_t>(width));
  if (v < kChunkBase) {
    int d = digit_count(v);
    put_digits(out + d, v, d);
    return static_cast<std::size_t>(d);
  }
  out[0] = static_cast<char>('0' + v / kChunkBase);  // 2^64 < 2 * 10^19
  put_digits(out + 1 + kChunkDigits, v % kChunkBase, kChunkDigits);
  return 1 + kChunkDigits;
}

}  // namespace

std::size_t num_to_decimal(const std::uint8_t* number, std::int32_t width, char* out) {
  if (width <= 8) return small_to_decimal(number, width, out);
  ScratchArray<limb_t, 2 * kInlineLimbs + 2> scratch(to_decimal_scratch(width));
  return to_decimal_with(number, width, out, scratch.get());
}

void num_print_decimal(const std::uint8_t* number, std::int32_t width) {
  // The digits and the limbs share one block.
  const std::size_t digit_limbs = (num_decimal_capacity(width) + 7) / 8;
  const std::size_t limbs = width <= 8 ? 0 : to_decimal_scratch(width);
  ScratchArray<limb_t, 64> scratch(digit_limbs + limbs);
  char* digits = reinterpret_cast<char*>(scratch.get() + limbs);
  std::size_t len = width <= 8 ? small_to_decimal(number, width, digits)
                               : to_decimal_with(number, width, digits, scratch.get());
  std::fwrite(digits, 1, len, stdout);
}
