// What the two vector transform products (AVX-512 IFMA in ntt_ifma.cpp,
// AVX2 double-precision FMA in ntt_avx2.cpp) share, none of it tied to an
// instruction set: the primes and Garner's constants, the choice of
// transform length, the cut of the operands into seven-byte coefficients,
// the first prime's residues parked in the result, the join of the
// recovered coefficients with their carries, and the order of the passes
// over memory (TransformShape).
//
// Both paths cut the operands into 56-bit coefficients and transform them
// modulo three primes just below 2^50, which fit a 52-bit IFMA lane and,
// with room for lazy reduction, the 53-bit mantissa of a double. A
// coefficient of the product is below 2^112 times the length, at most
// 2^140, and the primes multiply to 2^150, so the residues determine it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "number/limbs.h"
#include "number/mod_arith.h"
#include "number/scratch.h"

namespace limb::detail::vector_ntt {

using u64 = std::uint64_t;

// Each prime is c 3 2^27 + 1 just below 2^50, ascending: transforms of
// 2^k and 3 2^k points up to k = 27, and x0 < p0 needs no reduction for the
// other two. The generators generate each prime's whole group.
constexpr int kMaxLog = 27;
constexpr u64 kPrime[3] = {1125892793303041ull, 1125896819834881ull, 1125897625141249ull};
constexpr u64 kGenerator[3] = {17, 14, 29};
// Bytes per coefficient.
constexpr std::size_t kCoefBytes = 7;

static_assert(kPrime[0] < kPrime[1] && kPrime[1] < kPrime[2] && kPrime[2] < (u64{1} << 50) &&
              kPrime[0] > (u64{1} << 49));
static_assert((kPrime[0] - 1) % (u64{3} << kMaxLog) == 0 &&
              (kPrime[1] - 1) % (u64{3} << kMaxLog) == 0 &&
              (kPrime[2] - 1) % (u64{3} << kMaxLog) == 0);

// Garner's constants: x = x0 + p0 (y1 + p1 y2), where
// y1 = (x1 - x0) / p0 mod p1 and y2 = (x2 - x0 - p0 y1) / (p0 p1) mod p2.
constexpr u64 kInvP0ModP1 = inv_mod(kPrime[0], kPrime[1]);
constexpr u64 kP0ModP2 = kPrime[0];
constexpr u64 kInvP0P1ModP2 = inv_mod(mul_mod(kPrime[0], kPrime[1], kPrime[2]), kPrime[2]);

// Transform length and coefficient counts of one product. N is 2^k or
// 3 2^k, whichever fits closer: the waste of padding to a power of two,
// up to half the work, drops to a third at most. M = N or N / 3 is the
// length of the power-of-two transforms.
struct Plan {
  std::size_t ca, cb, cr, N, M;
};

// The plan of the low rn limbs of a * b.
Plan make_plan(std::size_t rn, std::size_t an, std::size_t bn);
// The plan of a product mod B^L - 1 = 2^(56 N) - 1 for L = 7 N / 8: all N
// coefficients of the cyclic convolution are wanted.
Plan wrap_plan(std::size_t L, std::size_t an, std::size_t bn);
// Whether the plan's power-of-two transforms have roots in the primes.
bool plan_fits(std::size_t rn, std::size_t an, std::size_t bn);
// The least L >= min_limbs that is 7 N / 8 for a transform length N, when
// its transform is shorter than that of the whole product a * b; else 0.
std::size_t wrap_length(std::size_t min_limbs, std::size_t an, std::size_t bn);

inline std::size_t round8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// Blocks of up to this many points are finished depth first, in the cache
// (both paths).
constexpr std::size_t kLeafPoints = 4096;

// Lean transforms: from this many points in the power-of-two transforms
// (M), the scratch stays near the two transform buffers alone, for the
// products whose memory is counted in multiples of their operands:
//  - the twiddle table, M words for the whole of T[k] and its companions,
//    becomes two of about sqrt(M): the fine part T[0..P) and the coarse
//    part T[h P]; T[k] = T[k & ~(P - 1)] T[k & (P - 1)] because the bit
//    reversals of the two parts' indices add. The passes above the leaves
//    read only T[k] for k < M / kLeafPoints <= P, and each leaf makes its
//    own small table from the two (a path's leaf_table);
//  - the second operand's transform is made a piece at a time, each
//    piece multiplied into the first's and dropped: halves of N points
//    (the first level's twiddle is 1, so each half is a sum or difference
//    of the coefficients) or the thirds of the radix-3 step.
// Below, the whole table costs less than its making, and fits the cache.
constexpr std::size_t kLeanPoints = std::size_t{1} << 14;
inline bool lean(const Plan& pl) { return pl.M >= kLeanPoints; }
// P, the fine part's length, and the coarse part's, (M / 2) / P. A leaf's
// table multiplies fine entries below kLeafPoints / 8 by coarse ones.
inline std::size_t fine_points(std::size_t M) { return std::max(kLeafPoints / 8, M / kLeafPoints); }
inline std::size_t coarse_points(std::size_t M) { return M / 2 / fine_points(M); }
// Words a path may use beside the two parts (forward and backward, value
// and companion each): its leaf's own table and the tail's pieces.
constexpr std::size_t kLeanExtraWords = 5120;
// A path may instead keep the part of the table its radix-4 and radix-2
// passes read, T[k] for k < M / 16 (M / 8 words: the IFMA path, whose
// passes stop at blocks of 16 points, the last three levels being its
// tail), and make only the tail's coarse twiddles per leaf, with
// kPrefixExtraWords more for those.
constexpr std::size_t kPrefixExtraWords = 1024;
// The words of the twiddle tables: what either path needs.
inline std::size_t table_words(const Plan& pl) {
  if (!lean(pl)) return pl.M;
  return std::max(pl.M / 8 + kPrefixExtraWords,
                  4 * fine_points(pl.M) + 4 * coarse_points(pl.M) + kLeanExtraWords);
}
// Points of the second operand's transform held at once.
inline std::size_t piece_points(const Plan& pl) {
  return !lean(pl) ? pl.N : pl.N == pl.M ? pl.N / 2 : pl.M;
}

// Whether the second operand's transform is made whole, in its buffer and
// the second prime's residues' after it, for prime i: always unless lean;
// for the first two primes, before those residues are written, when the
// two buffers hold N points (products of more than half their transform's
// coefficients, the whole ones above all).
inline bool whole_b(const Plan& pl, int i) {
  return !lean(pl) || (i < 2 && piece_points(pl) + round8(pl.cr) >= pl.N);
}

// The scratch of a convolution on either path: the first operand's
// transform buffer, the twiddle tables, the second operand's (none when it
// comes transformed already), the second prime's residues, and 7 words to
// align the rest to 64 bytes.
inline std::size_t convolve_work_size(const Plan& pl, bool prepared = false) {
  return pl.N + (prepared ? 0 : piece_points(pl)) + table_words(pl) + round8(pl.cr) + 7;
}
// Vector loads and stores want 64-byte alignment; the caller's scratch is
// only limb-aligned, so up to 7 limbs are skipped first, and the other
// 7 - skip of the allowance are taken after the pieces. Every piece is a
// multiple of 8 limbs long, so all stay aligned. Returns the skip.
inline std::size_t align_scratch(Scratch& work) {
  const auto addr = reinterpret_cast<std::uintptr_t>(work.take(0));
  const std::size_t skip = ((64 - addr % 64) % 64) / 8;
  work.take(skip);
  return skip;
}

// The scratch of transform_factor: the tables, aligned.
inline std::size_t transform_factor_work_size(const Plan& pl) { return table_words(pl) + 7; }

// Coefficient i of the first `bytes` bytes at src: bytes [7 i, 7 i + 7),
// those past the end taken as zero.
inline u64 coefficient(const unsigned char* src, std::size_t bytes, std::size_t i) {
  u64 x = 0;
  if (kCoefBytes * i < bytes) {
    std::memcpy(&x, src + kCoefBytes * i, std::min(kCoefBytes, bytes - kCoefBytes * i));
  }
  return x;
}

// The first prime's residues wait in the result, seven bytes each (they
// are below 2^50), which spares the scratch a third array. Coefficient k
// takes bytes [7k, 7k + 7); 7 cr bytes may pass the end of r by a few, so
// the last one is kept aside. This parks x[from .. cr - 1) (a vector loop
// may have done those below `from`) and returns the last, x[cr - 1].
u64 park_residues(limb_t* r, const u64* x, std::size_t from, std::size_t cr);

// Residue k of those parked by park_residues (k < cr - 1, so that the
// eight bytes read end within r: 7 k + 8 <= 7 cr - 6 <= 8 rn).
inline u64 parked(const limb_t* r, std::size_t k) {
  u64 x;
  std::memcpy(&x, reinterpret_cast<const unsigned char*>(r) + kCoefBytes * k, 8);
  return x & ((u64{1} << 56) - 1);
}

// What join carries past the last coefficient, a + b 2^64 + c 2^128.
struct TopCarry {
  u64 a, b, c;
};

// r[0..rn) = the coefficients k < cr, x0 + p0 (y1 + p1 y2) with x0 parked
// in r (the last one `last`), at 56 k bits with their carries; the last
// coefficient is the only one that reaches past 8 rn bytes. Returns the
// carry out of bit 56 cr.
// join_from does the same from coefficient `from` on, those below it
// written already, with `carry` the carry into it (its bits at 56 from).
TopCarry join_from(limb_t* r, std::size_t rn, std::size_t from, TopCarry carry, u64 last,
                   const u64* y1, const u64* y2, std::size_t cr);
inline TopCarry join(limb_t* r, std::size_t rn, u64 last, const u64* y1, const u64* y2,
                     std::size_t cr) {
  return join_from(r, rn, 0, TopCarry{0, 0, 0}, last, y1, y2, cr);
}

// The convolutions of the two vector paths (ntt_ifma.cpp, ntt_avx2.cpp),
// for the dispatch of ntt.cpp, on a processor that runs the path: the
// cyclic convolution of pl.N points of a's pl.ca coefficients and b's
// pl.cb, joined into r[0..rn) from bit 0, returning the carry out of bit
// 56 pl.cr. Where `prepared` is given, it holds b's transforms from the
// same path's transform_factor for a plan of the same N and at least the
// same cb, and b is not read. Work: convolve_work_size(pl, prepared).
TopCarry ifma_convolve(const Plan& pl, limb_t* r, std::size_t rn, const limb_t* a, std::size_t an,
                       const limb_t* b, std::size_t bn, const u64* prepared, Scratch work);
TopCarry avx2_convolve(const Plan& pl, limb_t* r, std::size_t rn, const limb_t* a, std::size_t an,
                       const limb_t* b, std::size_t bn, const u64* prepared, Scratch work);
// out[i N .. (i + 1) N) = the forward transform mod kPrime[i] of b's first
// pl.cb coefficients, as the convolution leaves its own operands, for each
// prime i; out 64-byte aligned. Work: transform_factor_work_size(pl).
void ifma_transform_factor(const Plan& pl, u64* out, const limb_t* b, std::size_t bn, Scratch work);
void avx2_transform_factor(const Plan& pl, u64* out, const limb_t* b, std::size_t bn, Scratch work);

// r[0..L) += top at the bottom, with B^L = 1: a product mod B^L - 1 from
// the carry out of its cyclic convolution.
void fold_top(limb_t* r, std::size_t L, TopCarry top);

// The order of the passes of both vector paths, whose registers hold L
// lanes: decimation in frequency forward with one twiddle per block,
// T[k] = w^bitrev(k), and its mirror backward, so no permutation pass is
// needed. Two levels go together in each pass over memory (radix 4), and
// blocks of up to kLeaf points are finished depth first while they sit in
// the cache. The last log2 L levels pair points within a group of L, which
// a register cannot do lane against lane: each chunk of L^2 points is
// transposed for them, and the forward transform leaves it so (the
// pointwise product does not care about order; the backward transform
// starts from the same layout and transposes back). A length of 3 2^k
// starts with a radix-3 step into three cyclic transforms of 2^k points.
//
// P supplies the passes over its registers, each for one block:
//   Elem, Table, Ctx; kLanes (L) and kLeaf;
//   fwd_radix4(a, m, k, t, c, valid)  4 m points, two levels: block k at
//       the upper, 2k and 2k + 1 at the lower; points from `valid` on are
//       zero, unread (inv_radix4 the mirror, without `valid`);
//   fwd_radix2(a, len, k, t, c)       2 len points, one level (and inv_);
//   fwd_tail(a, ch, t, c)             the last log2 L levels of L^2-point
//       chunk number ch (and inv_);
//   fwd_radix3(a, M, valid, root, c)  the radix-3 step of 3M points;
//   leaf_table(n, k, t, c)            the table the leaf of n points,
//       block number k, reads: t itself, or (lean tables) one made for
//       that leaf, which then counts as block number 1 (k is updated).
template <class P>
struct TransformShape {
  using E = typename P::Elem;
  using Table = typename P::Table;
  using Ctx = typename P::Ctx;
  static constexpr std::size_t L = P::kLanes, kChunk = L * L;

  // The n-point block a (n >= L^2), block number k of its level, so that
  // its first point is point k n of the whole transform.
  static void fwd_leaf(E* a, std::size_t n, std::size_t k, const Table& t, const Ctx& c) {
    const std::size_t base = k * n;
    std::size_t len = n / 2;
    for (; len >= 2 * L; len /= 4) {
      for (std::size_t s = 0; s < n; s += 2 * len)
        P::fwd_radix4(a + s, len / 2, (base + s) / (2 * len), t, c, SIZE_MAX);
    }
    if (len == L) {
      for (std::size_t s = 0; s < n; s += 2 * L)
        P::fwd_radix2(a + s, L, (base + s) / (2 * L), t, c);
    }
    for (std::size_t s = 0; s < n; s += kChunk) P::fwd_tail(a + s, (base + s) / kChunk, t, c);
  }

  static void inv_leaf(E* a, std::size_t n, std::size_t k, const Table& t, const Ctx& c) {
    const std::size_t base = k * n;
    for (std::size_t s = 0; s < n; s += kChunk) P::inv_tail(a + s, (base + s) / kChunk, t, c);
    std::size_t len = L;
    // An odd count of levels from L to n / 2 starts with one alone.
    if ((__builtin_ctzll(n) - __builtin_ctzll(L)) % 2 == 1) {
      for (std::size_t s = 0; s < n; s += 2 * L)
        P::inv_radix2(a + s, L, (base + s) / (2 * L), t, c);
      len = 2 * L;
    }
    for (; len < n; len *= 4) {
      for (std::size_t s = 0; s < n; s += 4 * len)
        P::inv_radix4(a + s, len, (base + s) / (4 * len), t, c);
    }
  }

  static void forward(E* a, std::size_t n, std::size_t k, const Table& t, const Ctx& c) {
    if (n <= P::kLeaf) {
      const Table lt = P::leaf_table(n, k, t, c);
      fwd_leaf(a, n, k, lt, c);
      return;
    }
    P::fwd_radix4(a, n / 4, k, t, c, SIZE_MAX);
    for (std::size_t q = 0; q < 4; ++q) forward(a + q * (n / 4), n / 4, 4 * k + q, t, c);
  }

  static void inverse(E* a, std::size_t n, std::size_t k, const Table& t, const Ctx& c) {
    if (n <= P::kLeaf) {
      const Table lt = P::leaf_table(n, k, t, c);
      inv_leaf(a, n, k, lt, c);
      return;
    }
    for (std::size_t q = 0; q < 4; ++q) inverse(a + q * (n / 4), n / 4, 4 * k + q, t, c);
    P::inv_radix4(a, n / 4, k, t, c);
  }

  // The forward transform of N = M or 3M points; root has order N. Only
  // x[0..valid) has been written (valid a multiple of 8): the rest is zero,
  // which the first pass supplies rather than reading.
  static void transform(E* x, std::size_t N, std::size_t M, std::size_t valid, u64 root,
                        const Table& t, const Ctx& c) {
    if (N != M) {
      P::fwd_radix3(x, M, valid, root, c);
    } else if (N > P::kLeaf) {
      P::fwd_radix4(x, N / 4, 0, t, c, valid);
      for (std::size_t q = 0; q < 4; ++q) forward(x + q * (N / 4), N / 4, q, t, c);
      return;
    } else {
      std::fill(x + valid, x + N, E{0});
    }
    for (std::size_t s = 0; s < N; s += M) forward(x + s, M, 0, t, c);
  }

  // Its mirror, but for the radix-3 step (whose inverse the caller makes
  // with the untwisting it needs).
  static void inverse_all(E* x, std::size_t N, std::size_t M, const Table& t, const Ctx& c) {
    for (std::size_t s = 0; s < N; s += M) inverse(x + s, M, 0, t, c);
  }
};

}  // namespace limb::detail::vector_ntt
