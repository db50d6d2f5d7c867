// Decimal digit helpers shared by the conversion routines: reading and
// writing runs of digits that fit one 64-bit word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace digits {

// 10^0 .. 10^19: every power of ten that a word holds.
inline constexpr std::uint64_t kPow10[20] = {1ull,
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

// Reads up to `max` digits (max <= 19) at *cursor into a word, advancing the
// cursor past them; returns the value and stores the count in *count. A byte
// is read only after the one before it was found to be a digit, so nothing
// past the first non-digit (the NUL at worst) is touched.
inline std::uint64_t read_chunk(const char** cursor, int max, int* count) {
  const char* c = *cursor;
  std::uint64_t v = 0;
  int k = 0;
  // Four digits per step while four are there: the dependent chain is one
  // multiply-add per step, the digits' own products off it.
  while (k + 4 <= max) {
    const unsigned d0 = static_cast<unsigned char>(c[k]) - '0';
    if (d0 > 9) goto done;
    const unsigned d1 = static_cast<unsigned char>(c[k + 1]) - '0';
    if (d1 > 9) break;
    const unsigned d2 = static_cast<unsigned char>(c[k + 2]) - '0';
    if (d2 > 9) break;
    const unsigned d3 = static_cast<unsigned char>(c[k + 3]) - '0';
    if (d3 > 9) break;
    v = v * 10000 + (d0 * 1000 + d1 * 100 + d2 * 10 + d3);
    k += 4;
  }
  // Then two digits per step, which halves the chain of single digits.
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

// How many of the eight bytes of `bytes` (the first byte the lowest) are
// digits before the first that is not. A byte is a digit when subtracting
// '0' does not borrow (below 0x30, or 0xBA and up) and adding 0x7F - '9'
// does not reach 0x80 (0x3A up to 0xB9). Carries and borrows only run
// towards later bytes, so the first non-digit is always flagged correctly.
inline int leading_digit_bytes(std::uint64_t bytes) {
  const std::uint64_t low = bytes - 0x3030303030303030ull;
  const std::uint64_t high = bytes + 0x4646464646464646ull;
  const std::uint64_t flags = (low | high) & 0x8080808080808080ull;
  return flags ? __builtin_ctzll(flags) / 8 : 8;
}

// Reads the run of digits at `cursor` into a word, modulo 2^64, and returns
// the cursor past it. Bytes up to (not including) `end` may be read, and
// `end` must lie past the run's end, as the position after a string's NUL
// does. Eight bytes are taken and tested at a time while they all lie before
// `end`, so a run costs one or two steps instead of one branch per digit.
inline const char* read_word(const char* cursor, const char* end, std::uint64_t* value) {
  std::uint64_t v = 0;
  while (end - cursor >= 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, cursor, 8);  // the first byte is the lowest
    const int n = leading_digit_bytes(bytes);
    if (n == 0) break;
    const std::uint64_t low = bytes - 0x3030303030303030ull;
    // Keep the n digits, moved to the top bytes: the bytes below them read
    // as leading zeros.
    std::uint64_t d = (low << (8 * (8 - n))) & 0x0F0F0F0F0F0F0F0Full;
    // Three steps join neighbouring lanes (the lower lane holds the earlier,
    // more significant digits): multiplying by 1 + 10^k 2^b adds each b-bit
    // lane, times 10^k, into the lane above it, and the shift by b brings
    // those sums down. 2561 = 1 + 10 * 2^8 makes 2-digit bytes,
    // 6553601 = 1 + 100 * 2^16 4-digit halfwords and
    // 42949672960001 = 1 + 10^4 * 2^32 the 8-digit value; the masks keep
    // every other lane, clearing the partial sums left in between.
    d = (d * 2561) >> 8;
    d = ((d & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    d = ((d & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
    v = v * kPow10[n] + d;
    cursor += n;
    if (n < 8) {
      *value = v;
      return cursor;
    }
  }
  // Near `end`: one byte at a time.
  while (is_digit(*cursor)) v = v * 10 + static_cast<std::uint64_t>(*cursor++ - '0');
  *value = v;
  return cursor;
}

// The value of the eight digits '0'..'9' at p, the first the most
// significant: the lane joins of read_word on one word that is known to
// hold digits only.
inline std::uint64_t parse_eight(const char* p) {
  std::uint64_t d;
  std::memcpy(&d, p, 8);
  d -= 0x3030303030303030ull;
  d = (d * 2561) >> 8;
  d = ((d & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  return ((d & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// The value of the k <= 19 digits at p, all known to be digits: groups of
// eight a word at a time from the end, the first k % 8 one by one.
inline std::uint64_t digits_value(const char* p, int k) {
  std::uint64_t v = 0;
  const int head = k % 8;
  for (int i = 0; i < head; ++i) v = v * 10 + static_cast<std::uint64_t>(p[i] - '0');
  for (int i = head; i < k; i += 8) v = v * 100000000 + parse_eight(p + i);
  return v;
}

// The value of the 16 digits at p, all known to be digits, by scalar
// steps: two words of lane joins. Where vectors are not there, and the
// model the vector form is tested against.
inline std::uint64_t sixteen_value_scalar(const char* p) {
  return parse_eight(p) * 100000000 + parse_eight(p + 8);
}

#if defined(__SSE2__) && defined(__x86_64__)
// The value of 16 digits (0..9, not ASCII) in the bytes of d, the lowest
// byte the most significant digit, by pairwise multiply-adds: pairs, fours,
// then eights, and one scalar product.
[[gnu::always_inline]] inline std::uint64_t sixteen_lanes_value(__m128i d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i by_10 = _mm_set1_epi32(0x0001000A);     // 16-bit lanes 10, 1
  const __m128i by_100 = _mm_set1_epi32(0x00010064);    // 100, 1
  const __m128i by_10000 = _mm_set1_epi32(0x00012710);  // 10000, 1
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(d, zero), by_10),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(d, zero), by_10));
  __m128i fours = _mm_madd_epi16(pairs, by_100);
  fours = _mm_packs_epi32(fours, fours);
  const auto eights =
      static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_madd_epi16(fours, by_10000)));
  return (eights & 0xFFFFFFFF) * 100000000 + (eights >> 32);
}
#endif

// The value of the 16 digits at p, all known to be digits. Reading long
// runs, the lane joins' seven multiplications per 16 digits competed with
// the rows' own for the one scalar multiplier; in a vector they leave one.
[[gnu::always_inline]] inline std::uint64_t sixteen_value(const char* p) {
#if defined(__SSE2__) && defined(__x86_64__)
  return sixteen_lanes_value(
      _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0')));
#else
  return sixteen_value_scalar(p);
#endif
}

// The value of the 19 digits at p, all known to be digits: 3 digits, then
// a group of 16. Not forced in line: inside read_nineteen's tests that
// made runs of 17 to 32 bytes up to 1.8 times as slow.
inline std::uint64_t nineteen_value(const char* p) {
  const std::uint64_t head = static_cast<std::uint64_t>(p[0] - '0') * 100 +
                             static_cast<std::uint64_t>(p[1] - '0') * 10 +
                             static_cast<std::uint64_t>(p[2] - '0');
  return head * 10000000000000000ull + sixteen_value(p + 3);
}

// As read_chunk(cursor, 19, count), for the chunks of a long run, most of
// them whole: the bytes are first only tested, each one only after the one
// before it was found to be a digit (the same bytes read_chunk touches, and
// no more), with no arithmetic between the tests; then the digits that were
// found are read again a word at a time and joined in the lanes of the word
// (parse_eight), instead of one multiply-add per digit or two.
inline std::uint64_t read_nineteen(const char** cursor, int* count) {
  const char* const c = *cursor;
  // Unrolled, so that each test is a load, a compare and a branch that is
  // almost never taken; a run ends at its first non-digit, the NUL at
  // worst, so no test reads past it.
  int k = 0;
#define FWCALC_DIGIT_AT(i) \
  if (!is_digit(c[i])) {   \
    k = i;                 \
    goto found;            \
  }
  FWCALC_DIGIT_AT(0)
  FWCALC_DIGIT_AT(1)
  FWCALC_DIGIT_AT(2)
  FWCALC_DIGIT_AT(3)
  FWCALC_DIGIT_AT(4)
  FWCALC_DIGIT_AT(5)
  FWCALC_DIGIT_AT(6)
  FWCALC_DIGIT_AT(7)
  FWCALC_DIGIT_AT(8)
  FWCALC_DIGIT_AT(9)
  FWCALC_DIGIT_AT(10)
  FWCALC_DIGIT_AT(11)
  FWCALC_DIGIT_AT(12)
  FWCALC_DIGIT_AT(13)
  FWCALC_DIGIT_AT(14)
  FWCALC_DIGIT_AT(15)
  FWCALC_DIGIT_AT(16)
  FWCALC_DIGIT_AT(17)
  FWCALC_DIGIT_AT(18)
#undef FWCALC_DIGIT_AT
  *cursor = c + 19;
  *count = 19;
  return nineteen_value(c);
found:
  *cursor = c + k;
  *count = k;
  return digits_value(c, k);
}

// The eight digits of x < 10^8 (leading zeros kept) as ASCII bytes, the
// first digit in the lowest byte: ready to be stored. The quotients by 10^4,
// 100 and 10 are taken in all lanes of the word at once.
inline std::uint64_t eight_digits(std::uint64_t x) {
  std::uint64_t v = (x / 10000) | ((x % 10000) << 32);            // two 4-digit halves
  std::uint64_t q = ((v * 10486) >> 20) & 0x0000007F0000007Full;  // y / 100 for y < 10^4
  v = q | ((v - q * 100) << 16);                                  // four 2-digit quarters
  q = ((v * 103) >> 10) & 0x000F000F000F000Full;                  // y / 10 for y < 100
  v = q | ((v - q * 10) << 8);                                    // eight digits
  return v + 0x3030303030303030ull;
}

// How many digits v has (1 for 0).
inline int digit_count(std::uint64_t v) {
  // t = floor(bit length * log10(2)) is the digit count or one more.
  int t = ((64 - __builtin_clzll(v | 1)) * 1233) >> 12;
  return t == 0 ? 1 : t + 1 - (v < kPow10[t]);
}

// Writes the 19 digits of v < 10^19, leading zeros kept, at out[0..19) and
// nowhere else: 3 digits, then two groups of 8. Any processor's way; the
// one below it is put_nineteen where the target has SSE2.
inline void put_nineteen_portable(std::uint64_t v, char* out) {
  constexpr std::uint64_t k8 = 100000000ull;
  const std::uint64_t q8 = v / k8;
  const std::uint64_t top = eight_digits(q8 / k8) >> 40;  // its last 3 digits
  const std::uint64_t middle = eight_digits(q8 % k8);
  const std::uint64_t low = eight_digits(v % k8);
  std::memcpy(out, &top, 8);  // 3 digits, then bytes the next store covers
  std::memcpy(out + 3, &middle, 8);
  std::memcpy(out + 11, &low, 8);
}

#if defined(__SSE2__)
// The sixteen digits of a < 10^8 and then b < 10^8 (leading zeros kept) as
// ASCII bytes. Each group of four digits is spread over four 16-bit lanes,
// two groups a register, and every lane takes its own quotient by 10^3,
// 10^2, 10 or 1 at once: a multiplication by 4 2^s / 10^k rounded up,
// keeping the high half, then one by 2^(16-t) that shifts right by the t
// bits left of s. The quotients are the digit prefixes (a, ab, abc, abcd),
// and each prefix less ten times the one before it is a digit. Exact for
// every group below 10^4 (tests/digits_test.cpp tries them all).
inline __m128i sixteen_digits(std::uint64_t a, std::uint64_t b) {
  const __m128i v = _mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a));
  // x / 10^4 for x < 10^8: x ceil(2^45 / 10^4) >> 45.
  const __m128i q =
      _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  const __m128i r = _mm_sub_epi32(v, _mm_mul_epu32(q, _mm_set1_epi32(10000)));
  // 32-bit lanes: the four groups, in the order they are written, times 4.
  const __m128i groups = _mm_slli_epi32(_mm_or_si128(q, _mm_slli_epi64(r, 32)), 2);
  const __m128i lo = _mm_unpacklo_epi16(groups, groups);
  const __m128i hi = _mm_unpackhi_epi16(groups, groups);
  const __m128i scale = _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768);
  const __m128i shift =
      _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768);
  const __m128i ten = _mm_set1_epi16(10);
  __m128i d[2];
  const __m128i pairs[2] = {lo, hi};
  for (int i = 0; i < 2; ++i) {
    // A group's four copies fill one half of the register.
    const __m128i g = _mm_shuffle_epi32(pairs[i], _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i prefix = _mm_mulhi_epu16(_mm_mulhi_epu16(g, scale), shift);
    d[i] = _mm_sub_epi16(prefix, _mm_slli_epi64(_mm_mullo_epi16(prefix, ten), 16));
  }
  return _mm_add_epi8(_mm_packus_epi16(d[0], d[1]), _mm_set1_epi8('0'));
}

inline void put_nineteen(std::uint64_t v, char* out) {
  constexpr std::uint64_t k8 = 100000000ull;
  constexpr std::uint64_t k16 = k8 * k8;
  const std::uint64_t top = v / k16;  // below 1000
  const std::uint64_t rest = v - top * k16;
  const std::uint64_t a = rest / k8;
  // The three digits of top: top / 100 is (top 41) >> 12 below 1000, and
  // a two-digit y / 10 is (y 103) >> 10, as in eight_digits.
  const std::uint32_t h = static_cast<std::uint32_t>((top * 41) >> 12);
  const std::uint32_t y = static_cast<std::uint32_t>(top) - 100 * h;
  const std::uint32_t t = (y * 103) >> 10;
  const std::uint32_t head = (h | t << 8 | (y - 10 * t) << 16) + 0x303030u;
  std::memcpy(out, &head, 4);  // 3 digits, then a byte the next store covers
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3), sixteen_digits(a, rest - a * k8));
}
#else
inline void put_nineteen(std::uint64_t v, char* out) { put_nineteen_portable(v, out); }
#endif

// Writes the decimal digits of v (no leading zeros, "0" for 0) at `out` and
// returns how many. Stores 24 bytes at `out`: those past the digits are
// scratch. No branch depends on v, and nothing is read back from memory.
inline std::size_t format_word(std::uint64_t v, char* out) {
  constexpr std::uint64_t k8 = 100000000ull;
  // The three groups of eight digits are converted at once, while the digit
  // count is found; only then is it decided which of them come out.
  const std::uint64_t q8 = v / k8;
  const std::uint64_t top = eight_digits(q8 / k8);  // at most 4 digits
  const std::uint64_t middle = eight_digits(q8 % k8);
  const std::uint64_t low = eight_digits(v % k8);
  const int n = digit_count(v);
  const int groups = (n - 1) >> 3;  // full groups of eight after the head
  const int head_digits = n - 8 * groups;
  const std::uint64_t head = groups == 0 ? low : groups == 1 ? middle : top;
  const std::uint64_t words[3] = {head >> (8 * (8 - head_digits)), groups == 2 ? middle : low, low};
  std::memcpy(out, &words[0], 8);
  std::memcpy(out + head_digits, &words[1], 8);
  std::memcpy(out + head_digits + 8, &words[2], 8);
  return static_cast<std::size_t>(n);
}

}  // namespace digits
