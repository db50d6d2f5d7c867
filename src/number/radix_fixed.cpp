// Chunks of 19 digits by fixed-point fractions, or by division for short
// numbers and processors without the row kernels (radix_fixed.h).
//
// Let x < D = 10^(19c), B = 2^64 and m = c + 1. The fraction F/B^m stands
// for x/D: with F D - x B^m = delta, write eps = delta / B^m. While
// 0 <= eps < 1, F/B^m = (x + eps)/D, and the invariant below holds with
// j = 0:
//
//   after j chunks, the fraction G of m' limbs left has
//   G/B^m' = (r + eps)/P, where P = 10^(19(c-j)), r = x mod P and
//   0 <= eps < 1.
//
// Multiplying by 10^19 gives (r + eps)/P' with P' = P/10^19; as
// r = q P' + r' and r' + eps < P', the limb that overflows is exactly
// q = floor(r/P') < 10^19, the next chunk, and what stays is
// (r' + eps)/P': the invariant for j + 1, with eps unchanged.
//
// Dropping the lowest limb before a multiplication (m' limbs to m' - 1)
// lowers G/B^m' by less than B^-(m'-1), so eps by less than P/B^(m'-1).
// Keeping m' = c - j + 1 limbs for chunk j, P < B^(c-j) makes that below
// 1/B: over the c - 1 drops eps falls by less than c/B, so it stays
// non-negative if it starts at c/B or more. The drops halve the rows'
// work and need no rounding at all.
//
// The start: with R = floor(B^(2c+1)/D) + 1 (above B^(2c+1)/D; never
// equal, 5 not dividing B), F is the product x R without its low c limbs.
// Only the partial products x_i R_j with i + j >= c - 1 are formed; the
// others sum to less than c B^c (at most t + 1 of them at position t, each
// below B^(t+2)), so the kept sum's part above B^c is at most c below
// floor(x R / B^c). Adding c + 1 and A = c (floor(B^c/D) + 1) >= c B^c/D:
//
//   F >= x R / B^c + A >= x B^m/D + c B^c/D, so eps >= c/B;
//   F <= x R / B^c + c + 1 + A < x B^m/D + c + 2 + A (as x < B^c), so
//   eps < (c + 2 + A) D/B^m < (3c + 2)/B (as D < B^c), far below 1,
//
// and F < B^m, since x B^m/D <= B^m - B^m/D and B^m/D > B exceeds the
// additions. floor(B^c/D) is the top limb of R, which has c + 2 limbs
// while (B/10^19)^c < B, that is c < 72.
#include "number/radix_fixed.h"

#include "number/mul_adx.h"
#include "number/radix.h"

namespace limb {

namespace {

constexpr std::size_t kMaxChunks = kFractionMaxChunks;
static_assert(kMaxChunks < 72, "the reciprocals have c + 2 limbs only while c < 72");

// R_c for c = 1 .. kMaxChunks, each of c + 2 limbs, one after another.
struct Reciprocals {
  limb_t limbs[kMaxChunks * (kMaxChunks + 1) / 2 + 2 * kMaxChunks];
  std::size_t at[kMaxChunks + 1];
};

// B^(2c+1) divided by 10^19 c times, the significant limbs only: the floor
// of a floor is the floor of the whole quotient.
constexpr Reciprocals make_reciprocals() {
  Reciprocals table{};
  std::size_t at = 0;
  for (std::size_t c = 1; c <= kMaxChunks; ++c) {
    limb_t num[2 * kMaxChunks + 2] = {};
    std::size_t len = 2 * c + 2;
    num[2 * c + 1] = 1;
    for (std::size_t k = 0; k < c; ++k) {
      limb_t rem = 0;
      for (std::size_t i = len; i-- > 0;) {
        const dlimb_t u = (static_cast<dlimb_t>(rem) << 64) | num[i];
        num[i] = static_cast<limb_t>(u / kChunkBase);
        rem = static_cast<limb_t>(u % kChunkBase);
      }
      if (num[len - 1] == 0) --len;
    }
    for (std::size_t i = 0; i < len && ++num[i] == 0; ++i) {
    }
    table.at[c] = at;
    for (std::size_t i = 0; i < c + 2; ++i) table.limbs[at + i] = num[i];
    at += c + 2;
  }
  return table;
}

constexpr Reciprocals kReciprocals = make_reciprocals();

template <bool kAdx>
inline limb_t add_row(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
#ifdef FWCALC_HAVE_ADX_ROWS
  if constexpr (kAdx) return detail::row_addmul_1(r, a, n, b);
#endif
  return addmul_1(r, a, n, b);
}

template <bool kAdx>
inline limb_t mul_row(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
#ifdef FWCALC_HAVE_ADX_ROWS
  if constexpr (kAdx) return detail::row_mul_1(r, a, n, b);
#endif
  return mul_1(r, a, n, b);
}

// The low limb of v 10^19 + *carry; the high one goes to *carry.
inline limb_t times_chunk_base(limb_t v, limb_t* carry) {
  const dlimb_t p = static_cast<dlimb_t>(v) * kChunkBase + *carry;
  *carry = static_cast<limb_t>(p >> 64);
  return static_cast<limb_t>(p);
}

template <bool kAdx>
std::size_t chunks_by_fraction(const limb_t* x, std::size_t n, limb_t* chunk) {
  const std::size_t c = fraction_chunk_count(x, n);  // c >= n, as 64 (n - 1) >= 63 (n - 1)
  const limb_t* const r = kReciprocals.limbs + kReciprocals.at[c];
  // t[k] is the place B^(c-1+k) of the product; F = t[1..c+2).
  limb_t t[kMaxChunks + 3];
  t[3] = mul_1(t, r + c - 1, 3, x[0]);
  for (std::size_t i = 1; i < n; ++i) t[i + 3] = add_row<kAdx>(t, r + c - 1 - i, i + 3, x[i]);
  for (std::size_t k = n + 3; k < c + 2; ++k) t[k] = 0;
  limb_t* g = t + 1;
  limb_t add = (c + 1) + c * (r[c + 1] + 1);
  for (std::size_t k = 0; k < c + 1 && add != 0; ++k) {
    g[k] += add;
    add = g[k] < add;
  }
  std::size_t j = 0, len = c + 1;
  // Four chunks a pass while there are: each limb is multiplied by 10^19
  // four times over as it is loaded, the product of one step going into
  // the next, so the four rows' carry chains run side by side and the
  // fraction is loaded and stored once for the four of them. Row k takes
  // the limbs of row k - 1 from the second on: its lowest is dropped.
  for (; j + 4 <= c; j += 4, g += 4, len -= 4) {
    limb_t carry[4] = {};
    // The first three limbs go through the rows that keep them (len > 4).
    for (std::size_t i = 0; i < 3; ++i) {
      limb_t v = g[i];
      for (std::size_t k = 0; k <= i; ++k) v = times_chunk_base(v, &carry[k]);
      g[i] = v;
    }
    for (std::size_t i = 3; i < len; ++i) {
      limb_t v = g[i];
      for (std::size_t k = 0; k < 4; ++k) v = times_chunk_base(v, &carry[k]);
      g[i] = v;
    }
    for (std::size_t k = 0; k < 4; ++k) chunk[j + k] = carry[k];
  }
  for (; j < c; ++j, ++g, --len) chunk[j] = mul_row<kAdx>(g, g, len, kChunkBase);
  return c;
}

}  // namespace

std::size_t fraction_chunks(const limb_t* x, std::size_t n, limb_t* chunk) {
#ifdef FWCALC_HAVE_ADX_ROWS
  if (detail::adx_available()) return chunks_by_fraction<true>(x, n, chunk);
#endif
  return chunks_by_fraction<false>(x, n, chunk);
}

std::size_t decimal_chunks_by_division(limb_t* x, std::size_t n, limb_t* chunk) {
  const std::size_t c = fraction_chunk_count(x, n);
  limb_t low[kMaxChunks + kChunksPerPass];  // least significant first
  std::size_t count = 0;
  while (n >= kChunksPerPass) {
    next_low_chunks<kChunksPerPass>(x, &n, low + count);
    count += kChunksPerPass;
  }
  while (n > 0) low[count++] = next_low_chunk(x, &n);
  // A last pass's chunks above the value are zero, and x < 10^(19c).
  for (std::size_t i = 0; i < c; ++i) chunk[i] = c - 1 - i < count ? low[c - 1 - i] : 0;
  return c;
}

std::size_t decimal_chunks(limb_t* x, std::size_t n, limb_t* chunk) {
#ifdef FWCALC_HAVE_ADX_ROWS
  if (n >= kFractionLimbs && detail::adx_available()) return chunks_by_fraction<true>(x, n, chunk);
#endif
  return decimal_chunks_by_division(x, n, chunk);
}

}  // namespace limb
