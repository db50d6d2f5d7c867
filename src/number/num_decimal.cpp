// Decimal reading and writing of fixed-width numbers, 19 digits at a time:
// 10^19 is the largest power of ten below 2^64, so each step is one pass of
// single-word multiplication or division over the significant limbs. Long
// numbers and long digit runs go to the divide-and-conquer routines of
// radix.h instead, whose cost grows like that of a multiplication.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "driver/alloc.h"
#include "number/digits.h"
#include "number/limbs.h"
#include "number/num.h"
#include "number/radix.h"

namespace {

using digits::digit_count;
using digits::is_digit;
using digits::put_digits;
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

}  // namespace

namespace {

// Beyond one word: x = x * 10^k + chunk over the limbs that may be non-zero,
// keeping only the limbs the width holds.
[[gnu::noinline]] const char* wide_from_decimal(const char* cursor, std::uint8_t* dst,
                                                std::int32_t width) {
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
  std::size_t used = 0;
  int k;
  do {
    limb_t chunk = digits::read_chunk(&cursor, kChunkDigits, &k);
    limb_t carry = limb::mul_1(x, x, used, kPow10[k], chunk);
    if (carry != 0 && used < n) x[used++] = carry;
  } while (k == kChunkDigits);
  limb::store(dst, x, width);
  return cursor;
}

}  // namespace

const char* num_from_decimal(const char* cursor, std::uint8_t* dst, std::int32_t width) {
  if (width > 8) return wide_from_decimal(cursor, dst, width);
  // A word holds the value; only its low `width` bytes count.
  limb_t v = 0;
  int k;
  do {
    limb_t chunk = digits::read_chunk(&cursor, kChunkDigits, &k);
    v = v * kPow10[k] + chunk;
  } while (k == kChunkDigits);
  std::memcpy(dst, &v, static_cast<std::size_t>(width));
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
  if (width <= 64) {  // the common case needs no heap and no zero fill
    char text[3 * 64 + 1];
    std::fwrite(text, 1, num_to_decimal(number, width, text), stdout);
    return;
  }
  // The digits and the limbs share one block.
  const std::size_t text_limbs = (num_decimal_capacity(width) + 7) / 8;
  const std::size_t limbs = to_decimal_scratch(width);
  ScratchArray<limb_t, 1> scratch(text_limbs + limbs);
  char* text = reinterpret_cast<char*>(scratch.get() + limbs);
  std::fwrite(text, 1, to_decimal_with(number, width, text, scratch.get()), stdout);
}
