// The transform product in AVX-512 IFMA lanes.
//
// Shape of the work: the operands are cut into seven-byte coefficients
// (ntt_common.h), reduced modulo one prime at a time and transformed in
// eight-lane vectors, prime by prime as VectorDriver (ntt_vector_driver.h)
// does it, the passes in the order of TransformShape (ntt_common.h): like
// the scalar transform of ntt_scalar.cpp, decimation in frequency forward
// with one twiddle per block and its mirror backward, with a radix-3 step
// for 3 2^k points (see fwd_radix3), two levels to a pass, and the last
// three levels on 64-point chunks transposed 8 x 8.
//
// Arithmetic: residues stay below 4p < 2^52 inside the transforms and are
// reduced fully where they leave them (p < 2^50). Products by a twiddle use
// Shoup's method with the table's companion floor(w 2^52 / p): three 52-bit
// multiply-adds give x w mod p within [0, 2p). The pointwise product, where
// neither factor is known in advance, is a 52-bit Montgomery product.
//
// The inverse table needs no powers of its own: w^-bitrev(k) = -T[3s-1-k]
// for k in [s, 2s), so each octave of the forward table, reversed and
// negated, is the backward one (and the companion of p - w is
// 2^52 - 1 - the companion of w).
//
// Lean transforms (ntt_common.h) keep the fine and coarse parts of the
// table for each direction, made from the root and its inverse. A leaf's
// own entries T[k 2^i] T[j] are Shoup products (below 2p, reduced below p)
// whose companions come exactly from floor(2^101 / p) (see companions()),
// so the passes multiply by them as by the whole table's. The tail takes
// its twiddle as two Shoup products, by the fine one then by the coarse
// one: the first leaves y w below 2p < 2^52, a valid input to the second,
// which leaves it below 2p as one product does, so the butterflies' bounds
// stand as they are.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "number/mul_internal.h"
#include "number/ntt.h"
#include "number/ntt_common.h"
#include "number/ntt_vector_driver.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define FWCALC_HAVE_IFMA 1
// GCC 12's AVX-512 intrinsics start many results from a deliberately
// undefined register (`__Y = __Y`), which its own uninitialized-value
// checks then report at every inlined use.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace limb::detail {

#ifdef FWCALC_HAVE_IFMA
namespace {

using namespace vector_ntt;

#define FWCALC_IFMA \
  __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx512ifma,avx512vbmi")))

bool detect_ifma() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 27))) return false;  // OSXSAVE
  unsigned lo, hi;
  asm("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  // The operating system must save the SSE, AVX, opmask and all 512-bit
  // register state, or the registers are unusable whatever cpuid says.
  if ((lo & 0xE6) != 0xE6) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool f = b & (1u << 16), dq = b & (1u << 17), ifma = b & (1u << 21), bw = b & (1u << 30),
             vl = b & (1u << 31), vbmi = c & (1u << 1);
  return f && dq && ifma && bw && vl && vbmi;
}

// Asked once, before main, like the ADX check: the answer cannot change.
// (Not a function-local static: its guard would pull the exception
// machinery into the statically linked runtime.)
const bool kIfmaAvailable = detect_ifma();

constexpr u64 kMask52 = (u64{1} << 52) - 1;
constexpr std::size_t kLeaf = kLeafPoints;

// Shoup's companion of w < p: floor(w 2^52 / p).
constexpr u64 companion(u64 w, u64 p) {
  return static_cast<u64>((static_cast<dlimb_t>(w) << 52) / p);
}
constexpr u64 inverse_mod_2_52(u64 p) {
  u64 x = p;  // right to 3 bits for odd p; each step doubles that
  for (int i = 0; i < 5; ++i) x *= 2 - p * x;
  return x & kMask52;
}

struct Ctx {
  __m512i p, negp, p2;
  __m512i mu;  // floor(2^101 / p), for companions
  u64 prime;
};

FWCALC_IFMA inline __m512i reduce(__m512i x, __m512i p) {  // [0, 2p) -> [0, p)
  return _mm512_min_epu64(x, _mm512_sub_epi64(x, p));
}
FWCALC_IFMA inline __m512i add_mod(__m512i x, __m512i y, __m512i p) {
  return reduce(_mm512_add_epi64(x, y), p);
}
FWCALC_IFMA inline __m512i sub_mod(__m512i x, __m512i y, __m512i p) {
  return reduce(_mm512_add_epi64(_mm512_sub_epi64(x, y), p), p);
}
// x w mod p within [0, 2p), for x < 2^52, w < p, wq = floor(w 2^52 / p):
// q = floor(x wq / 2^52) is the quotient or one short, and x w - q p is
// found from the low 52 bits alone, negp = 2^52 - p adding -q p.
FWCALC_IFMA inline __m512i mul_shoup(__m512i x, __m512i w, __m512i wq, __m512i negp) {
  const __m512i z = _mm512_setzero_si512();
  const __m512i q = _mm512_madd52hi_epu64(z, x, wq);
  __m512i r = _mm512_madd52lo_epu64(z, x, w);
  r = _mm512_madd52lo_epu64(r, q, negp);
  return _mm512_and_si512(r, _mm512_set1_epi64(kMask52));
}

// The butterflies reduce lazily (Harvey's bounds): the forward one takes
// and gives values below 4p, the backward one below 2p, which leaves
// every multiplier input below 2^52 and saves four instructions in
// thirteen. c.p2 is 2p.
// The forward butterfly around t = y w mod p below 2p.
FWCALC_IFMA inline void fwd_bfly_with(__m512i& x, __m512i& y, __m512i t, const Ctx& c) {
  const __m512i u = reduce(x, c.p2);  // below 2p
  x = _mm512_add_epi64(u, t);
  y = _mm512_add_epi64(_mm512_sub_epi64(u, t), c.p2);
}

FWCALC_IFMA inline void fwd_bfly(__m512i& x, __m512i& y, __m512i w, __m512i wq, const Ctx& c) {
  fwd_bfly_with(x, y, mul_shoup(y, w, wq, c.negp), c);
}

// The twiddle w u of a lean tail (fine w, coarse u) as two products: the
// first's result is below 2p < 2^52, a valid input to the second, whose
// result is below 2p as for one; without kTwo, the one product by w.
template <bool kTwo>
FWCALC_IFMA inline __m512i tw_mul(__m512i y, __m512i w, __m512i wq, __m512i u, __m512i uq,
                                  const Ctx& c) {
  const __m512i t = mul_shoup(y, w, wq, c.negp);
  if constexpr (kTwo) return mul_shoup(t, u, uq, c.negp);
  return t;
}

// The backward butterfly's sum into x; returns the difference (below
// 4p) that the twiddle multiplies.
FWCALC_IFMA inline __m512i inv_bfly_sum(__m512i& x, __m512i y, const Ctx& c) {
  const __m512i d = _mm512_add_epi64(_mm512_sub_epi64(x, y), c.p2);
  x = reduce(_mm512_add_epi64(x, y), c.p2);
  return d;
}

FWCALC_IFMA inline void inv_bfly(__m512i& x, __m512i& y, __m512i w, __m512i wq, const Ctx& c) {
  y = mul_shoup(inv_bfly_sum(x, y, c), w, wq, c.negp);
}

// [0, 4p) -> [0, p)
FWCALC_IFMA inline __m512i reduce4(__m512i x, const Ctx& c) { return reduce(reduce(x, c.p2), c.p); }

FWCALC_IFMA inline __m512i ld(const u64* p) { return _mm512_load_si512(p); }
FWCALC_IFMA inline void st(u64* p, __m512i v) { _mm512_store_si512(p, v); }

// a[i..i + 8), or zeros from `valid` on (valid a multiple of 8).
FWCALC_IFMA inline __m512i load_or_zero(const u64* a, std::size_t i, std::size_t valid) {
  return i < valid ? ld(a + i) : _mm512_setzero_si512();
}

// A table as the passes read it: w[k] = T[k] = root^bitrev(k) and its
// companion wq[k], for the k they ask for. Lean tables (ntt_common.h) keep
// T[k] for k < M / 16 only, all the radix-4 and radix-2 passes read (they
// stop at blocks of 16 points), and a leaf's tail takes its twiddles as
// fine times coarse: T[8 ch + g] = T[8 ch] T[g] (and the same at 16 ch and
// 32 ch), the fine ones those of chunk 0, the coarse ones made for each
// leaf in `tail`, from the kept part and T[h M / 16] (h < 8).
struct Table {
  const u64* w;
  const u64* wq;
  // Lean tables only (null otherwise).
  const u64* tail;     // tail[l S + i] for chunk ch0 + i: T[8 ch], T[16 ch], T[32 ch] (l = 0, 2, 4)
  std::size_t ch0;     //   and their companions (l = 1, 3, 5), S = kTailStride
  const u64 *bw, *bq;  // T[h M / 16] for h < 8
  unsigned shift;      // log2(M / 16)
  const u64* sw;       // sw[l kTailStride + c] = T[(8 << l) c] for c < kLeaf / 64
  u64* local;          // room for a leaf's tail (kLocalWords)
};

// Chunks of a leaf, and the words of the lean tables beside the kept part:
// the parts at h M / 16 for both directions, the strided fine twiddles
// (made again for each direction) and a leaf's tail.
constexpr std::size_t kTailStride = kLeaf / 64;
constexpr std::size_t kLocalWords = 6 * kTailStride;
constexpr std::size_t kStridedWords = 6 * kTailStride;
static_assert(32 + kStridedWords + kLocalWords <= kPrefixExtraWords);

// Block of 2 len points at a, one level, twiddle number k.
FWCALC_IFMA void fwd_radix2(u64* a, std::size_t len, std::size_t k, const Table& t, const Ctx& c) {
  const __m512i w = _mm512_set1_epi64(t.w[k]), wq = _mm512_set1_epi64(t.wq[k]);
  for (std::size_t j = 0; j < len; j += 8) {
    __m512i x = ld(a + j), y = ld(a + j + len);
    fwd_bfly(x, y, w, wq, c);
    st(a + j, x);
    st(a + j + len, y);
  }
}

FWCALC_IFMA void inv_radix2(u64* a, std::size_t len, std::size_t k, const Table& t, const Ctx& c) {
  const __m512i w = _mm512_set1_epi64(t.w[k]), wq = _mm512_set1_epi64(t.wq[k]);
  for (std::size_t j = 0; j < len; j += 8) {
    __m512i x = ld(a + j), y = ld(a + j + len);
    inv_bfly(x, y, w, wq, c);
    st(a + j, x);
    st(a + j + len, y);
  }
}

// Block of 4 m points at a, two levels: the block is number k at the upper
// level, its halves 2k and 2k + 1 at the lower. Points from `valid` on are
// taken as zero, unread.
FWCALC_IFMA void fwd_radix4(u64* a, std::size_t m, std::size_t k, const Table& t, const Ctx& c,
                            std::size_t valid = SIZE_MAX) {
  const __m512i w1 = _mm512_set1_epi64(t.w[k]), q1 = _mm512_set1_epi64(t.wq[k]);
  const __m512i w2 = _mm512_set1_epi64(t.w[2 * k]), q2 = _mm512_set1_epi64(t.wq[2 * k]);
  const __m512i w3 = _mm512_set1_epi64(t.w[2 * k + 1]), q3 = _mm512_set1_epi64(t.wq[2 * k + 1]);
  for (std::size_t j = 0; j < m; j += 8) {
    __m512i x0 = load_or_zero(a, j, valid), x1 = load_or_zero(a, j + m, valid),
            x2 = load_or_zero(a, j + 2 * m, valid), x3 = load_or_zero(a, j + 3 * m, valid);
    fwd_bfly(x0, x2, w1, q1, c);
    fwd_bfly(x1, x3, w1, q1, c);
    fwd_bfly(x0, x1, w2, q2, c);
    fwd_bfly(x2, x3, w3, q3, c);
    st(a + j, x0);
    st(a + j + m, x1);
    st(a + j + 2 * m, x2);
    st(a + j + 3 * m, x3);
  }
}

FWCALC_IFMA void inv_radix4(u64* a, std::size_t m, std::size_t k, const Table& t, const Ctx& c) {
  const __m512i w1 = _mm512_set1_epi64(t.w[k]), q1 = _mm512_set1_epi64(t.wq[k]);
  const __m512i w2 = _mm512_set1_epi64(t.w[2 * k]), q2 = _mm512_set1_epi64(t.wq[2 * k]);
  const __m512i w3 = _mm512_set1_epi64(t.w[2 * k + 1]), q3 = _mm512_set1_epi64(t.wq[2 * k + 1]);
  for (std::size_t j = 0; j < m; j += 8) {
    __m512i x0 = ld(a + j), x1 = ld(a + j + m), x2 = ld(a + j + 2 * m), x3 = ld(a + j + 3 * m);
    inv_bfly(x0, x1, w2, q2, c);
    inv_bfly(x2, x3, w3, q3, c);
    inv_bfly(x0, x2, w1, q1, c);
    inv_bfly(x1, x3, w1, q1, c);
    st(a + j, x0);
    st(a + j + m, x1);
    st(a + j + 2 * m, x2);
    st(a + j + 3 * m, x3);
  }
}

// r[i][l] <-> r[l][i]: three rounds, each swapping one bit of the register
// number with the same bit of the lane number.
FWCALC_IFMA inline void transpose8(__m512i* r) {
  for (int i = 0; i < 8; i += 2) {
    const __m512i x = r[i], y = r[i + 1];
    r[i] = _mm512_unpacklo_epi64(x, y);
    r[i + 1] = _mm512_unpackhi_epi64(x, y);
  }
  const __m512i lo2 = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
  const __m512i hi2 = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
  for (int i : {0, 1, 4, 5}) {
    const __m512i x = r[i], y = r[i + 2];
    r[i] = _mm512_permutex2var_epi64(x, lo2, y);
    r[i + 2] = _mm512_permutex2var_epi64(x, hi2, y);
  }
  for (int i = 0; i < 4; ++i) {
    const __m512i x = r[i], y = r[i + 4];
    r[i] = _mm512_shuffle_i64x2(x, y, 0x44);
    r[i + 4] = _mm512_shuffle_i64x2(x, y, 0xEE);
  }
}

// The twiddles of the last three levels for 64-point chunk number ch, lane g
// standing for the chunk's group of eight points g: level 4 uses
// T[8 ch + g]; level 2 T[16 ch + 2 g + h] for h = 0, 1; level 1
// T[32 ch + 4 g + m] for m = 0..3.
struct TailTwiddles {
  __m512i w4, q4, w2[2], q2[2], w1[4], q1[4];
};

// out[0] = the even entries of v[0..16), out[1] the odd.
FWCALC_IFMA inline void split2(const u64* v, __m512i* out) {
  const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i odd = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
  const __m512i a = ld(v), b = ld(v + 8);
  out[0] = _mm512_permutex2var_epi64(a, even, b);
  out[1] = _mm512_permutex2var_epi64(a, odd, b);
}

// out[m] = the entries 4 i + m of v[0..32).
FWCALC_IFMA inline void split4(const u64* v, __m512i* out) {
  const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i odd = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
  __m512i lo[2], hi[2];
  split2(v, lo);
  split2(v + 16, hi);
  out[0] = _mm512_permutex2var_epi64(lo[0], even, hi[0]);
  out[2] = _mm512_permutex2var_epi64(lo[0], odd, hi[0]);
  out[1] = _mm512_permutex2var_epi64(lo[1], even, hi[1]);
  out[3] = _mm512_permutex2var_epi64(lo[1], odd, hi[1]);
}

FWCALC_IFMA inline void tail_twiddles(TailTwiddles& z, const u64* w, const u64* wq,
                                      std::size_t ch) {
  z.w4 = ld(w + 8 * ch);
  z.q4 = ld(wq + 8 * ch);
  split2(w + 16 * ch, z.w2);
  split2(wq + 16 * ch, z.q2);
  split4(w + 32 * ch, z.w1);
  split4(wq + 32 * ch, z.q1);
}

// The coarse twiddles of a lean tail's chunk: T[8 ch], T[16 ch], T[32 ch].
struct TailCoarse {
  __m512i u4, q4, u2, q2, u1, q1;
};

FWCALC_IFMA inline TailCoarse tail_coarse(const Table& t, std::size_t ch) {
  const u64* v = t.tail + (ch - t.ch0);
  constexpr std::size_t S = kTailStride;
  return {_mm512_set1_epi64(static_cast<long long>(v[0])),
          _mm512_set1_epi64(static_cast<long long>(v[S])),
          _mm512_set1_epi64(static_cast<long long>(v[2 * S])),
          _mm512_set1_epi64(static_cast<long long>(v[3 * S])),
          _mm512_set1_epi64(static_cast<long long>(v[4 * S])),
          _mm512_set1_epi64(static_cast<long long>(v[5 * S]))};
}

template <bool kTwo>
FWCALC_IFMA inline void fwd_tail_with(u64* a, const TailTwiddles& z, const TailCoarse& u,
                                      const Ctx& c) {
  __m512i r[8];
  for (int i = 0; i < 8; ++i) r[i] = ld(a + 8 * i);
  transpose8(r);  // r[j] lane g = point 8 g + j
  for (int j = 0; j < 4; ++j)
    fwd_bfly_with(r[j], r[j + 4], tw_mul<kTwo>(r[j + 4], z.w4, z.q4, u.u4, u.q4, c), c);
  for (int j : {0, 1})
    fwd_bfly_with(r[j], r[j + 2], tw_mul<kTwo>(r[j + 2], z.w2[0], z.q2[0], u.u2, u.q2, c), c);
  for (int j : {4, 5})
    fwd_bfly_with(r[j], r[j + 2], tw_mul<kTwo>(r[j + 2], z.w2[1], z.q2[1], u.u2, u.q2, c), c);
  for (int m = 0; m < 4; ++m) {
    fwd_bfly_with(r[2 * m], r[2 * m + 1],
                  tw_mul<kTwo>(r[2 * m + 1], z.w1[m], z.q1[m], u.u1, u.q1, c), c);
  }
  for (int i = 0; i < 8; ++i) st(a + 8 * i, r[i]);  // left transposed
}

template <bool kTwo>
FWCALC_IFMA inline void inv_tail_with(u64* a, const TailTwiddles& z, const TailCoarse& u,
                                      const Ctx& c) {
  __m512i r[8];
  for (int i = 0; i < 8; ++i) r[i] = ld(a + 8 * i);
  for (int m = 0; m < 4; ++m) {
    r[2 * m + 1] =
        tw_mul<kTwo>(inv_bfly_sum(r[2 * m], r[2 * m + 1], c), z.w1[m], z.q1[m], u.u1, u.q1, c);
  }
  for (int j : {0, 1})
    r[j + 2] = tw_mul<kTwo>(inv_bfly_sum(r[j], r[j + 2], c), z.w2[0], z.q2[0], u.u2, u.q2, c);
  for (int j : {4, 5})
    r[j + 2] = tw_mul<kTwo>(inv_bfly_sum(r[j], r[j + 2], c), z.w2[1], z.q2[1], u.u2, u.q2, c);
  for (int j = 0; j < 4; ++j)
    r[j + 4] = tw_mul<kTwo>(inv_bfly_sum(r[j], r[j + 4], c), z.w4, z.q4, u.u4, u.q4, c);
  transpose8(r);
  for (int i = 0; i < 8; ++i) st(a + 8 * i, r[i]);
}

FWCALC_IFMA void fwd_tail(u64* a, std::size_t ch, const Table& t, const Ctx& c) {
  TailTwiddles z;
  if (!t.tail) {
    tail_twiddles(z, t.w, t.wq, ch);
    fwd_tail_with<false>(a, z, TailCoarse{}, c);
    return;
  }
  tail_twiddles(z, t.w, t.wq, 0);
  fwd_tail_with<true>(a, z, tail_coarse(t, ch), c);
}

FWCALC_IFMA void inv_tail(u64* a, std::size_t ch, const Table& t, const Ctx& c) {
  TailTwiddles z;
  if (!t.tail) {
    tail_twiddles(z, t.w, t.wq, ch);
    inv_tail_with<false>(a, z, TailCoarse{}, c);
    return;
  }
  tail_twiddles(z, t.w, t.wq, 0);
  inv_tail_with<true>(a, z, tail_coarse(t, ch), c);
}

// floor(w 2^52 / p) for w < p from mu = floor(2^101 / p) < 2^52: the
// estimate floor(w mu / 2^49) falls short by at most 2, and the remainder
// w 2^52 - q p (below 3p < 2^52, so its low 52 bits are all of it) says by
// how much.
FWCALC_IFMA inline __m512i companions(__m512i w, const Ctx& c) {
  const __m512i z = _mm512_setzero_si512(), one = _mm512_set1_epi64(1);
  const __m512i hi = _mm512_madd52hi_epu64(z, w, c.mu), lo = _mm512_madd52lo_epu64(z, w, c.mu);
  __m512i q = _mm512_or_si512(_mm512_slli_epi64(hi, 3), _mm512_srli_epi64(lo, 49));
  const __m512i d = _mm512_madd52lo_epu64(z, q, c.negp);
  q = _mm512_mask_add_epi64(q, _mm512_cmpge_epu64_mask(d, c.p), q, one);
  return _mm512_mask_add_epi64(q, _mm512_cmpge_epu64_mask(d, c.p2), q, one);
}

// w[k] = root^bitrev(k) for k < half (half >= 32; root of order 2 half
// for a transform's table, or any root for the coarse part of a lean one,
// whose bit reversals are of log2 half bits all the same), and the
// companions.
FWCALC_IFMA void fill_table(u64* w, u64* wq, std::size_t half, u64 root, u64 p, const Ctx& c) {
  w[0] = 1;
  for (std::size_t s = 1; s < half; s *= 2) {
    const u64 step = pow_mod(root, half / (2 * s), p);
    if (s < 8) {
      for (std::size_t j = 0; j < s; ++j) w[s + j] = mul_mod(w[j], step, p);
      continue;
    }
    const __m512i sw = _mm512_set1_epi64(step), sq = _mm512_set1_epi64(companion(step, p));
    for (std::size_t j = 0; j < s; j += 8) {
      st(w + s + j, reduce(mul_shoup(ld(w + j), sw, sq, c.negp), c.p));
    }
  }
  for (std::size_t k = 0; k < half; k += 8) st(wq + k, companions(ld(w + k), c));
}

// ow, oq = x w mod p, fully reduced, and its companion, lane by lane, for
// x < 2^52 and w < p with companion wq.
FWCALC_IFMA inline void twiddle_product(__m512i x, __m512i w, __m512i wq, u64* ow, u64* oq,
                                        const Ctx& c) {
  const __m512i v = reduce(mul_shoup(x, w, wq, c.negp), c.p);
  st(ow, v);
  st(oq, companions(v, c));
}

// T[x] for the eight indices xs[0..8) (x < M / 2) of a lean table:
// T[x & ~(M / 16 - 1)] T[x & (M / 16 - 1)], the bits of the two apart.
FWCALC_IFMA inline void lean_entries(const Table& t, const std::size_t* xs, u64* ow, u64* oq,
                                     const Ctx& c) {
  alignas(64) u64 fx[8], bw[8], bq[8];
  const std::size_t mask = (std::size_t{1} << t.shift) - 1;
  for (int l = 0; l < 8; ++l) {
    fx[l] = t.w[xs[l] & mask];
    bw[l] = t.bw[xs[l] >> t.shift];
    bq[l] = t.bq[xs[l] >> t.shift];
  }
  twiddle_product(ld(fx), ld(bw), ld(bq), ow, oq, c);
}

// The table leaf number k of n points reads (see Table): the kept part as
// it is, and the tail's coarse twiddles for its chunks, T[8 ch] =
// T[k n / 8] T[8 c] for chunk ch = k n / 64 + c (and the same at 16 ch and
// 32 ch), the bits of the two indices apart.
FWCALC_IFMA Table leaf_table(std::size_t n, std::size_t& k, const Table& t, const Ctx& c) {
  if (!t.bw) return t;  // the whole table
  // Leaves of lean transforms have 2048 or 4096 points: M >= kLeanPoints.
  const int levels = __builtin_ctzll(n);
  alignas(64) std::size_t xs[8] = {};
  alignas(64) u64 cw[8], cq[8];
  for (int l = 0; l < 3; ++l) xs[l] = k << (levels - 3 + l);
  lean_entries(t, xs, cw, cq, c);
  u64* tail = t.local;
  for (int l = 0; l < 3; ++l) {
    const __m512i w = _mm512_set1_epi64(static_cast<long long>(cw[l]));
    const __m512i q = _mm512_set1_epi64(static_cast<long long>(cq[l]));
    for (std::size_t j = 0; j < n / 64; j += 8) {
      twiddle_product(ld(t.sw + l * kTailStride + j), w, q, tail + 2 * l * kTailStride + j,
                      tail + (2 * l + 1) * kTailStride + j, c);
    }
  }
  Table lt = t;
  lt.tail = tail;
  lt.ch0 = k * (n / 64);
  return lt;
}

// Forward table to backward table, in place (see the top of the file).
void flip_table(u64* w, u64* wq, std::size_t half, u64 p) {
  for (std::size_t s = 1; s < half; s *= 2) {
    std::reverse(w + s, w + 2 * s);
    std::reverse(wq + s, wq + 2 * s);
  }
  for (std::size_t k = 1; k < half; ++k) {
    w[k] = p - w[k];
    wq[k] = kMask52 - wq[k];
  }
}

// f[0..n) = the seven-byte coefficients of the first `bytes` bytes at src,
// reduced mod p, count of them, then zeros.
FWCALC_IFMA void load_coefficients(u64* f, std::size_t n, const limb_t* a, std::size_t bytes,
                                   std::size_t count, u64 p, const Ctx& c) {
  n = std::min(n, round8(count));  // the transform's first pass reads no further
  const auto* src = reinterpret_cast<const unsigned char*>(a);
  // Byte b < 7 of lane l comes from byte 7 l + b; byte 7 is cleared.
  alignas(64) unsigned char idx_bytes[64];
  for (int l = 0; l < 8; ++l) {
    for (int b = 0; b < 8; ++b)
      idx_bytes[8 * l + b] = static_cast<unsigned char>(7 * l + (b < 7 ? b : 0));
  }
  const __m512i idx = _mm512_load_si512(idx_bytes);
  const __mmask64 keep = 0x7F7F7F7F7F7F7F7Full;
  // x < 2^56: q = floor((x >> 4) floor(2^56 / p) / 2^52) is at most one
  // short of floor(x / p), so x - q p < 2p.
  const __m512i mu = _mm512_set1_epi64(static_cast<long long>((u64{1} << 56) / p));
  const __m512i mask = _mm512_set1_epi64(kMask52), z = _mm512_setzero_si512();
  std::size_t i = 0;
  for (; i + 8 <= count && 7 * i + 64 <= bytes; i += 8) {
    const __m512i x = _mm512_maskz_permutexvar_epi8(keep, idx, _mm512_loadu_si512(src + 7 * i));
    const __m512i q = _mm512_madd52hi_epu64(z, _mm512_srli_epi64(x, 4), mu);
    const __m512i r = _mm512_madd52lo_epu64(_mm512_and_si512(x, mask), q, c.negp);
    st(f + i, reduce(_mm512_and_si512(r, mask), c.p));
  }
  for (; i < count; ++i) f[i] = coefficient(src, bytes, i) % p;
  std::fill(f + count, f + n, u64{0});
}

// Coefficients of an operand eight at a time, from anywhere in it, reduced
// mod p as load_coefficients does; those from `count` on are zero.
struct CoefReader {
  const unsigned char* src;
  std::size_t bytes, count;
  __m512i idx, mu;
};

FWCALC_IFMA CoefReader coef_reader(const limb_t* a, std::size_t bytes, std::size_t count, u64 p) {
  alignas(64) unsigned char idx_bytes[64];  // as in load_coefficients
  for (int l = 0; l < 8; ++l) {
    for (int b = 0; b < 8; ++b)
      idx_bytes[8 * l + b] = static_cast<unsigned char>(7 * l + (b < 7 ? b : 0));
  }
  return {reinterpret_cast<const unsigned char*>(a), bytes, count, _mm512_load_si512(idx_bytes),
          _mm512_set1_epi64(static_cast<long long>((u64{1} << 56) / p))};
}

// Coefficients i .. i + 7, below p.
FWCALC_IFMA inline __m512i coefs8(const CoefReader& cr, std::size_t i, const Ctx& c) {
  if (i >= cr.count) return _mm512_setzero_si512();
  if (i + 8 <= cr.count && kCoefBytes * i + 64 <= cr.bytes) {
    const __m512i x = _mm512_maskz_permutexvar_epi8(0x7F7F7F7F7F7F7F7Full, cr.idx,
                                                    _mm512_loadu_si512(cr.src + kCoefBytes * i));
    const __m512i mask = _mm512_set1_epi64(kMask52), z = _mm512_setzero_si512();
    const __m512i q = _mm512_madd52hi_epu64(z, _mm512_srli_epi64(x, 4), cr.mu);
    const __m512i r = _mm512_madd52lo_epu64(_mm512_and_si512(x, mask), q, c.negp);
    return reduce(_mm512_and_si512(r, mask), c.p);
  }
  alignas(64) u64 v[8];
  for (std::size_t l = 0; l < 8; ++l) {
    v[l] = i + l < cr.count ? coefficient(cr.src, cr.bytes, i + l) % c.prime : 0;
  }
  return ld(v);
}

// g[0..h) = half `which` of the first level of a transform of 2h points of
// the coefficients: their sum (which = 0) or difference (1) with those h
// on, the level's twiddle being 1; below 2p.
FWCALC_IFMA void first_level_half(u64* g, std::size_t h, std::size_t which, const CoefReader& cr,
                                  const Ctx& c) {
  for (std::size_t j = 0; j < h; j += 8) {
    const __m512i x = coefs8(cr, j, c), y = coefs8(cr, h + j, c);
    st(g + j, which == 0 ? _mm512_add_epi64(x, y) : _mm512_add_epi64(_mm512_sub_epi64(x, y), c.p));
  }
}

// x y / 2^52 mod p, fully reduced, for x < 2^52 and y < p (so that
// x y < 2^52 p): m p agrees with x y in the low 52 bits, and
// (x y - m p) / 2^52 = hi - mh lies in (-p, p).
FWCALC_IFMA inline __m512i mont_mul(__m512i x, __m512i y, __m512i pinv, const Ctx& c) {
  const __m512i z = _mm512_setzero_si512();
  const __m512i lo = _mm512_madd52lo_epu64(z, x, y), hi = _mm512_madd52hi_epu64(z, x, y);
  const __m512i m = _mm512_madd52lo_epu64(z, lo, pinv);
  const __m512i mh = _mm512_madd52hi_epu64(z, m, c.p);
  return reduce(_mm512_add_epi64(_mm512_sub_epi64(hi, mh), c.p), c.p);
}

// f = f g / N mod p for n points (of a transform of N), by a Montgomery
// product (which divides by 2^52) and a product with 2^52 / N.
FWCALC_IFMA void pointwise(u64* f, const u64* g, std::size_t n, std::size_t N, u64 p,
                           const Ctx& c) {
  const u64 scale = mul_mod(pow_mod(2, 52, p), inv_mod(N % p, p), p);
  const __m512i sc = _mm512_set1_epi64(scale), scq = _mm512_set1_epi64(companion(scale, p));
  const __m512i pinv = _mm512_set1_epi64(inverse_mod_2_52(p));
  for (std::size_t j = 0; j < n; j += 8) {
    const __m512i x = reduce4(ld(f + j), c), y = reduce4(ld(g + j), c);
    st(f + j, reduce(mul_shoup(mont_mul(x, y, pinv, c), sc, scq, c.negp), c.p));
  }
}

// Powers root^(e j) 2^52 mod p for the lanes j = j0 .. j0 + 7, advanced
// eight at a time: the twists of the radix-3 step, in the form mont_mul
// wants, without a table.
struct TwistPowers {
  __m512i v, step, stepq;
};

FWCALC_IFMA TwistPowers twist_powers(u64 root, u64 e, u64 p) {
  alignas(64) u64 first[8];
  const u64 re = pow_mod(root, e, p), mont_one = pow_mod(2, 52, p);
  for (u64 l = 0, x = mont_one; l < 8; ++l, x = mul_mod(x, re, p)) first[l] = x;
  const u64 step = pow_mod(re, 8, p);
  return {_mm512_loadu_si512(first), _mm512_set1_epi64(static_cast<long long>(step)),
          _mm512_set1_epi64(static_cast<long long>(companion(step, p)))};
}

FWCALC_IFMA inline __m512i next(TwistPowers& t, const Ctx& c) {
  const __m512i v = t.v;
  t.v = reduce(mul_shoup(v, t.step, t.stepq, c.negp), c.p);
  return v;
}

// The top step of a 3M-point transform: X^3M - 1 splits into
// X^M - omega^r for the cube roots of unity omega^r, r = 0, 1, 2; block r
// becomes f mod X^M - omega^r = sum_s omega^(rs) f_s (f_s the thirds of f),
// twisted by root^(rj) at coefficient j (root of order 3M, root^M = omega)
// into a plain cyclic convolution of M points. omega^2 = -1 - omega saves
// products: y1 = x0 - x2 + omega (x1 - x2), y2 = x0 - x1 - omega (x1 - x2).
// Values in and out below p.
FWCALC_IFMA void fwd_radix3(u64* f, std::size_t M, std::size_t valid, u64 root, u64 p,
                            const Ctx& c) {
  const u64 omega = pow_mod(root, M, p);
  const __m512i om = _mm512_set1_epi64(omega), omq = _mm512_set1_epi64(companion(omega, p));
  const __m512i pinv = _mm512_set1_epi64(inverse_mod_2_52(p));
  TwistPowers t1 = twist_powers(root, 1, p), t2 = twist_powers(root, 2, p);
  for (std::size_t j = 0; j < M; j += 8) {
    const __m512i x0 = load_or_zero(f, j, valid), x1 = load_or_zero(f, M + j, valid),
                  x2 = load_or_zero(f, 2 * M + j, valid);
    const __m512i t = reduce(mul_shoup(sub_mod(x1, x2, c.p), om, omq, c.negp), c.p);
    st(f + j, add_mod(add_mod(x0, x1, c.p), x2, c.p));
    st(f + M + j, mont_mul(add_mod(sub_mod(x0, x2, c.p), t, c.p), next(t1, c), pinv, c));
    st(f + 2 * M + j, mont_mul(sub_mod(sub_mod(x0, x1, c.p), t, c.p), next(t2, c), pinv, c));
  }
}

// Block r alone of that step, g[0..M), straight from the coefficients: a
// piece of the second operand's transform (lean transforms). The first
// third comes from x0 when it is given (those coefficients reduced, by
// load_coefficients) rather than from the operand again.
FWCALC_IFMA void fwd_radix3_block(u64* g, std::size_t M, int r, const CoefReader& cr,
                                  const u64* x0s, u64 root, const Ctx& c) {
  const u64 p = c.prime, omega = pow_mod(root, M, p);
  const __m512i om = _mm512_set1_epi64(omega), omq = _mm512_set1_epi64(companion(omega, p));
  const __m512i pinv = _mm512_set1_epi64(inverse_mod_2_52(p));
  TwistPowers tw = twist_powers(root, static_cast<u64>(r), p);
  std::size_t j = 0;
  for (; j < M && j < cr.count; j += 8) {
    const __m512i x0 = x0s ? ld(x0s + j) : coefs8(cr, j, c);
    const __m512i x1 = coefs8(cr, M + j, c), x2 = coefs8(cr, 2 * M + j, c);
    if (r == 0) {
      st(g + j, add_mod(add_mod(x0, x1, c.p), x2, c.p));
      continue;
    }
    const __m512i t = reduce(mul_shoup(sub_mod(x1, x2, c.p), om, omq, c.negp), c.p);
    const __m512i y =
        r == 1 ? add_mod(sub_mod(x0, x2, c.p), t, c.p) : sub_mod(sub_mod(x0, x1, c.p), t, c.p);
    st(g + j, mont_mul(y, next(tw, c), pinv, c));
  }
  std::fill(g + j, g + M, u64{0});  // all three thirds are zero from here
}

// Its inverse, but for the factor 3 (which the pointwise product divides
// out): untwist, then x_s = sum_r omega^(-rs) y_r. Values in below 2p
// (from the backward transforms), out below p.
FWCALC_IFMA void inv_radix3(u64* f, std::size_t M, u64 root, u64 p, const Ctx& c) {
  const u64 inv_root = inv_mod(root, p), v = pow_mod(inv_root, M, p);
  const __m512i om = _mm512_set1_epi64(v), omq = _mm512_set1_epi64(companion(v, p));
  const __m512i pinv = _mm512_set1_epi64(inverse_mod_2_52(p));
  TwistPowers t1 = twist_powers(inv_root, 1, p), t2 = twist_powers(inv_root, 2, p);
  for (std::size_t j = 0; j < M; j += 8) {
    const __m512i y0 = reduce(ld(f + j), c.p);
    const __m512i y1 = mont_mul(ld(f + M + j), next(t1, c), pinv, c);
    const __m512i y2 = mont_mul(ld(f + 2 * M + j), next(t2, c), pinv, c);
    const __m512i t = reduce(mul_shoup(sub_mod(y1, y2, c.p), om, omq, c.negp), c.p);
    st(f + j, add_mod(add_mod(y0, y1, c.p), y2, c.p));
    st(f + M + j, add_mod(sub_mod(y0, y2, c.p), t, c.p));
    st(f + 2 * M + j, sub_mod(sub_mod(y0, y1, c.p), t, c.p));
  }
}

FWCALC_IFMA Ctx make_ctx(u64 p) {
  return {_mm512_set1_epi64(static_cast<long long>(p)),
          _mm512_set1_epi64(static_cast<long long>((u64{1} << 52) - p)),
          _mm512_set1_epi64(static_cast<long long>(2 * p)),
          _mm512_set1_epi64(static_cast<long long>((dlimb_t{1} << 101) / p)), p};
}

// park_residues of ntt_common.h, eight residues to a masked store.
FWCALC_IFMA u64 park_residues_ifma(limb_t* r, const u64* x, std::size_t cr) {
  auto* dst = reinterpret_cast<unsigned char*>(r);
  alignas(64) unsigned char idx_bytes[64];  // lane l's low seven bytes to 7 l
  for (int i = 0; i < 64; ++i)
    idx_bytes[i] = static_cast<unsigned char>(i < 56 ? i / 7 * 8 + i % 7 : 0);
  const __m512i idx = _mm512_load_si512(idx_bytes);
  std::size_t k = 0;
  for (; k + 8 < cr; k += 8) {
    _mm512_mask_storeu_epi8(dst + 7 * k, (__mmask64{1} << 56) - 1,
                            _mm512_permutexvar_epi8(idx, ld(x + k)));
  }
  return park_residues(r, x, k, cr);
}

struct GarnerConstants {
  Ctx c1, c2;
  __m512i a1, a1q, b2, b2q, c2m, c2q;
};

// Garner's digits of eight coefficients from residues x0, r1[0..8), f[0..8)
// (fully reduced): y1 into r1, y2 into f, the coefficient being
// x0 + p0 (y1 + p1 y2).
FWCALC_IFMA inline void garner8(__m512i x0, u64* r1, u64* f, const GarnerConstants& g) {
  const Ctx &c1 = g.c1, &c2 = g.c2;
  const __m512i y1 = reduce(mul_shoup(sub_mod(ld(r1), x0, c1.p), g.a1, g.a1q, c1.negp), c1.p);
  __m512i e = sub_mod(ld(f), x0, c2.p);
  e = sub_mod(e, reduce(mul_shoup(y1, g.b2, g.b2q, c2.negp), c2.p), c2.p);
  st(r1, y1);
  st(f, reduce(mul_shoup(e, g.c2m, g.c2q, c2.negp), c2.p));
}

FWCALC_IFMA inline __m512i bcast(u64 x) { return _mm512_set1_epi64(static_cast<long long>(x)); }

// The constants of Garner's steps, in lanes.
FWCALC_IFMA inline GarnerConstants garner_constants() {
  GarnerConstants g;
  g.c1 = make_ctx(kPrime[1]);
  g.c2 = make_ctx(kPrime[2]);
  g.a1 = bcast(kInvP0ModP1);
  g.a1q = bcast(companion(kInvP0ModP1, kPrime[1]));
  g.b2 = bcast(kP0ModP2);
  g.b2q = bcast(companion(kP0ModP2, kPrime[2]));
  g.c2m = bcast(kInvP0P1ModP2);
  g.c2q = bcast(companion(kInvP0P1ModP2, kPrime[2]));
  return g;
}

// Garner's digits of the coefficients from k on (k a multiple of 8), for
// the last vector or two, whose residues may not all be parked.
FWCALC_IFMA void garner_tail(const limb_t* r, u64 last, u64* r1, u64* f, std::size_t k,
                             std::size_t cr, const GarnerConstants& g) {
  for (; k < cr; k += 8) {
    alignas(64) u64 x0[8];
    for (std::size_t l = 0; l < 8; ++l) {
      x0[l] = k + l + 1 < cr ? parked(r, k + l) : k + l + 1 == cr ? last : 0;
    }
    garner8(ld(x0), r1 + k, f + k, g);
  }
}

// Garner's digits of coefficients k < cr (cr rounded up to 8 fits r1 and
// f), the first residues parked in r with the last one aside.
FWCALC_IFMA void garner_digits(const limb_t* r, u64 last, u64* r1, u64* f, std::size_t cr) {
  const GarnerConstants g = garner_constants();
  alignas(64) unsigned char idx_bytes[64];  // bytes 7 l .. 7 l + 6 to lane l
  for (int l = 0; l < 8; ++l) {
    for (int b = 0; b < 8; ++b)
      idx_bytes[8 * l + b] = static_cast<unsigned char>(7 * l + (b < 7 ? b : 0));
  }
  const __m512i idx = _mm512_load_si512(idx_bytes);
  const auto* src = reinterpret_cast<const unsigned char*>(r);
  std::size_t k = 0;
  for (; k + 8 < cr; k += 8) {
    const __m512i packed = _mm512_maskz_loadu_epi8((__mmask64{1} << 56) - 1, src + 7 * k);
    garner8(_mm512_maskz_permutexvar_epi8(0x7F7F7F7F7F7F7F7Full, idx, packed), r1 + k, f + k, g);
  }
  garner_tail(r, last, r1, f, k, cr, g);
}

// Garner's digits and the join in one pass, eight coefficients at a time
// (join of ntt_common.h for the rest): each coefficient x0 + p0 (y1 + p1
// y2) is made in 52-bit lanes and cut into three 56-bit digits d0 d1 d2,
// so that digit k of the result is d0[k] + d1[k-1] + d2[k-2] plus a carry
// of two bits at most, from lanes the vector holds already or held last.
// The carries of the sums go up one lane (and into the next vector from
// the last); what they leave is below 2^56 + 2, so that the one carry
// still to propagate is a bit per lane, found at once for the eight
// lanes from which overflow (g) and which pass a carry on (p), as an
// addition of two 8-bit masks. Its chain from vector to vector is that
// one bit; the residues y1 and y2 are never stored.
FWCALC_IFMA TopCarry garner_join(limb_t* r, std::size_t rn, u64 last, u64* r1, u64* f,
                                 std::size_t cr) {
  const GarnerConstants g = garner_constants();
  alignas(64) unsigned char in_bytes[64];   // bytes 7 l .. 7 l + 6 to lane l
  alignas(64) unsigned char out_bytes[64];  // lane l's low seven bytes to 7 l
  for (int i = 0; i < 64; ++i) {
    in_bytes[i] = static_cast<unsigned char>(7 * (i / 8) + (i % 8 < 7 ? i % 8 : 0));
    out_bytes[i] = static_cast<unsigned char>(i < 56 ? i / 7 * 8 + i % 7 : 0);
  }
  const __m512i in_idx = _mm512_load_si512(in_bytes), out_idx = _mm512_load_si512(out_bytes);
  const __m512i p0 = bcast(kPrime[0]), p1 = bcast(kPrime[1]), p2 = bcast(kPrime[2]);
  const __m512i three_p2 = bcast(3 * kPrime[2]);
  const __m512i m52 = bcast(kMask52), m56 = bcast((u64{1} << 56) - 1);
  const __m512i zero = _mm512_setzero_si512(), one = bcast(1);
  auto* bytes = reinterpret_cast<unsigned char*>(r);
  __m512i d1p = zero, d2p = zero, hp = zero;  // the last vector's d1, d2 and carries
  unsigned carry = 0;                         // the bit into the next vector's first lane
  // Whole 64-byte loads and stores, the next vector's residues read
  // before a store covers their first eight bytes; the vectors stop where
  // those would pass the end of r (7 cr <= 8 rn + 6).
  std::size_t k = 0;
  __m512i packed = cr > 17 ? _mm512_loadu_si512(bytes) : zero;
  for (; k + 17 < cr; k += 8) {
    const __m512i x0 = _mm512_maskz_permutexvar_epi8(0x7F7F7F7F7F7F7F7Full, in_idx, packed);
    packed = _mm512_loadu_si512(bytes + 7 * (k + 8));
    // As garner8, reduced only where a digit leaves: a Shoup product takes
    // any factor below 2^52 and gives one below 2 p; x1 - x0 + p1 lies in
    // (0, 2 p1), and x2 + 3 p2 - x0 - (p0 y1 below 2 p2) in (0, 4 p2).
    const __m512i y1 = reduce(
        mul_shoup(_mm512_sub_epi64(_mm512_add_epi64(ld(r1 + k), p1), x0), g.a1, g.a1q, g.c1.negp),
        p1);
    const __m512i e = _mm512_sub_epi64(_mm512_sub_epi64(_mm512_add_epi64(ld(f + k), three_p2), x0),
                                       mul_shoup(y1, g.b2, g.b2q, g.c2.negp));
    const __m512i y2 = reduce(mul_shoup(e, g.c2m, g.c2q, g.c2.negp), p2);
    // u = y1 + p1 y2 = u0 + u1 2^52, then x = x0 + p0 u = v0 + v1 2^52 + v2 2^104.
    __m512i u0 = _mm512_madd52lo_epu64(y1, y2, p1);
    __m512i u1 = _mm512_madd52hi_epu64(_mm512_srli_epi64(u0, 52), y2, p1);
    u0 = _mm512_and_si512(u0, m52);
    __m512i v0 = _mm512_madd52lo_epu64(x0, u0, p0);
    __m512i v1 = _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(zero, u0, p0), u1, p0);
    __m512i v2 = _mm512_madd52hi_epu64(zero, u1, p0);
    v1 = _mm512_add_epi64(v1, _mm512_srli_epi64(v0, 52));
    v0 = _mm512_and_si512(v0, m52);
    v2 = _mm512_add_epi64(v2, _mm512_srli_epi64(v1, 52));
    v1 = _mm512_and_si512(v1, m52);
    const __m512i d0 = _mm512_and_si512(_mm512_or_si512(v0, _mm512_slli_epi64(v1, 52)), m56);
    const __m512i d1 =
        _mm512_and_si512(_mm512_or_si512(_mm512_srli_epi64(v1, 4), _mm512_slli_epi64(v2, 48)), m56);
    const __m512i d2 = _mm512_srli_epi64(v2, 8);
    const __m512i t = _mm512_add_epi64(_mm512_add_epi64(d0, _mm512_alignr_epi64(d1, d1p, 7)),
                                       _mm512_alignr_epi64(d2, d2p, 6));
    const __m512i h = _mm512_srli_epi64(t, 56);
    const __m512i s = _mm512_add_epi64(_mm512_and_si512(t, m56), _mm512_alignr_epi64(h, hp, 7));
    const unsigned gen = _mm512_cmpgt_epu64_mask(s, m56);
    const unsigned pass = _mm512_cmpeq_epi64_mask(s, m56);
    const unsigned sum = ((gen << 1) | carry) + pass;
    const __m512i digits =
        _mm512_and_si512(_mm512_mask_add_epi64(s, static_cast<__mmask8>(sum ^ pass), s, one), m56);
    carry = sum >> 8;
    _mm512_storeu_si512(bytes + 7 * k, _mm512_permutexvar_epi8(out_idx, digits));
    d1p = d1;
    d2p = d2;
    hp = h;
  }
  // The last store covered the first eight bytes of the residues still
  // parked, which `packed` holds.
  if (k > 0) std::memcpy(bytes + 7 * k, &packed, 8);
  if (k == 0) {
    garner_digits(r, last, r1, f, cr);
    return join(r, rn, last, r1, f, cr);
  }
  // The carry into coefficient k: d1[k-1], d2[k-2], the carries of lane 7
  // and d2[k-1] one digit up.
  alignas(64) u64 a1[8], a2[8], ah[8];
  st(a1, d1p);
  st(a2, d2p);
  st(ah, hp);
  const u64 low = a1[7] + a2[6] + ah[7] + carry;  // below 2^58
  const u64 up = a2[7] << 56;
  const u64 c0 = low + up;
  const TopCarry in{c0, (a2[7] >> 8) + (c0 < up ? 1 : 0), 0};
  garner_tail(r, last, r1, f, k, cr, g);
  return join_from(r, rn, k, in, last, r1, f, cr);
}

// A prime's tables for the forward and the backward transforms: the same
// words (flipped between the two), but for the lean ones' few entries at
// h M / 16, kept for both.
struct Tables {
  Table fwd, inv;
  u64* whole;        // the whole table, or the kept part of a lean one
  std::size_t half;  // its length
  u64* strided;
};

// The strided fine twiddles of a lean table, in the direction it is in.
FWCALC_IFMA void make_strided(const Table& t, u64* sw, const Ctx& c) {
  for (std::size_t l = 0; l < 3; ++l) {
    for (std::size_t j = 0; j < kTailStride; j += 8) {
      alignas(64) std::size_t xs[8];
      alignas(64) u64 unused[8];  // the companions: the fine factor needs none
      for (std::size_t e = 0; e < 8; ++e) xs[e] = (std::size_t{8} << l) * (j + e);
      lean_entries(t, xs, sw + l * kTailStride + j, unused, c);
    }
  }
}

// The root of order N mod kPrime[i], and the tables of the power-of-two
// transforms (of root^3 for 3 2^k points) in store[0..table_words(pl)).
FWCALC_IFMA u64 prime_setup(int i, const Plan& pl, u64* store, Tables& tb, const Ctx& c) {
  const u64 p = kPrime[i];
  const std::size_t N = pl.N, M = pl.M;
  const u64 root = pow_mod(kGenerator[i], (p - 1) / N, p);
  const u64 rm = N != M ? pow_mod(root, 3, p) : root;
  tb.whole = store;
  if (!lean(pl)) {
    tb.half = M / 2;
    fill_table(store, store + M / 2, M / 2, rm, p, c);
    tb.fwd = Table{store, store + M / 2, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr};
    tb.inv = tb.fwd;
    return root;
  }
  // T[k] for k < M / 16 is the table of M / 8 points, of root rm^8.
  const std::size_t Q = M / 16;
  tb.half = Q;
  fill_table(store, store + Q, Q, pow_mod(rm, 8, p), p, c);
  u64* bf = store + 2 * Q;
  u64* bi = bf + 16;
  fill_table(bf, bf + 8, 8, rm, p, c);  // T[h Q]: log2 8 bits reversed, of rm
  fill_table(bi, bi + 8, 8, inv_mod(rm, p), p, c);
  tb.strided = bi + 16;
  u64* local = tb.strided + kStridedWords;
  const auto shift = static_cast<unsigned>(__builtin_ctzll(Q));
  tb.fwd = Table{store, store + Q, nullptr, 0, bf, bf + 8, shift, tb.strided, local};
  tb.inv = Table{store, store + Q, nullptr, 0, bi, bi + 8, shift, tb.strided, local};
  make_strided(tb.fwd, tb.strided, c);
  return root;
}

// The backward tables from here on.
FWCALC_IFMA void to_inverse(Tables& tb, u64 p, const Ctx& c) {
  flip_table(tb.whole, tb.whole + tb.half, tb.half, p);
  if (tb.inv.bw) make_strided(tb.inv, tb.strided, c);
}

// The final residues of a prime, fully reduced; the pointwise product
// divided by N already.
FWCALC_IFMA void take_residues(u64* out, const u64* f, std::size_t n, const Ctx& c) {
  for (std::size_t k = 0; k < n; k += 8) st(out + k, reduce(ld(f + k), c.p));
}

// What the passes' order (TransformShape) and the driver (VectorDriver)
// ask of this path.
struct IfmaPath {
  using Elem = u64;
  using Table = detail::Table;
  using Tables = detail::Tables;
  using Ctx = detail::Ctx;
  static constexpr std::size_t kLanes = 8, kLeaf = detail::kLeaf;
  static void fwd_radix4(u64* a, std::size_t m, std::size_t k, const Table& t, const Ctx& c,
                         std::size_t valid) {
    detail::fwd_radix4(a, m, k, t, c, valid);
  }
  static void inv_radix4(u64* a, std::size_t m, std::size_t k, const Table& t, const Ctx& c) {
    detail::inv_radix4(a, m, k, t, c);
  }
  static void fwd_radix2(u64* a, std::size_t len, std::size_t k, const Table& t, const Ctx& c) {
    detail::fwd_radix2(a, len, k, t, c);
  }
  static void inv_radix2(u64* a, std::size_t len, std::size_t k, const Table& t, const Ctx& c) {
    detail::inv_radix2(a, len, k, t, c);
  }
  static void fwd_tail(u64* a, std::size_t ch, const Table& t, const Ctx& c) {
    detail::fwd_tail(a, ch, t, c);
  }
  static void inv_tail(u64* a, std::size_t ch, const Table& t, const Ctx& c) {
    detail::inv_tail(a, ch, t, c);
  }
  static void fwd_radix3(u64* a, std::size_t M, std::size_t valid, u64 root, const Ctx& c) {
    detail::fwd_radix3(a, M, valid, root, c.prime, c);
  }
  static Table leaf_table(std::size_t n, std::size_t& k, const Table& t, const Ctx& c) {
    return detail::leaf_table(n, k, t, c);
  }

  static Ctx make_ctx(u64 p) { return detail::make_ctx(p); }
  static u64 prime_setup(int i, const Plan& pl, u64* store, Tables& tb, const Ctx& c) {
    return detail::prime_setup(i, pl, store, tb, c);
  }
  static void to_inverse(Tables& tb, const Plan&, const Ctx& c) {
    detail::to_inverse(tb, c.prime, c);
  }
  static void load_coefficients(u64* f, std::size_t n, const limb_t* a, std::size_t bytes,
                                std::size_t count, const Ctx& c) {
    detail::load_coefficients(f, n, a, bytes, count, c.prime, c);
  }
  static CoefReader coef_reader(const limb_t* a, std::size_t bytes, std::size_t count,
                                const Ctx& c) {
    return detail::coef_reader(a, bytes, count, c.prime);
  }
  static void first_level_half(u64* g, std::size_t h, std::size_t which, const CoefReader& cr,
                               const Ctx& c) {
    detail::first_level_half(g, h, which, cr, c);
  }
  static void fwd_radix3_block(u64* g, std::size_t M, int r, const CoefReader& cr, const u64* x0s,
                               u64 root, const Ctx& c) {
    detail::fwd_radix3_block(g, M, r, cr, x0s, root, c);
  }
  static void pointwise(u64* f, const u64* g, std::size_t n, std::size_t N, const Ctx& c) {
    detail::pointwise(f, g, n, N, c.prime, c);
  }
  static void inv_radix3(u64* f, std::size_t M, u64 root, const Ctx& c) {
    detail::inv_radix3(f, M, root, c.prime, c);
  }
  static void take_residues(u64* out, const u64* f, std::size_t n, std::size_t, const Ctx& c) {
    detail::take_residues(out, f, n, c);
  }
  static u64 park_residues(limb_t* r, const u64* x, std::size_t cr) {
    return park_residues_ifma(r, x, cr);
  }
  static TopCarry garner_join(limb_t* r, std::size_t rn, u64 last, u64* r1, u64* f,
                              std::size_t cr) {
    return detail::garner_join(r, rn, last, r1, f, cr);
  }
};
using Driver = VectorDriver<IfmaPath>;

}  // namespace

bool ntt_ifma_available() { return kIfmaAvailable; }

TopCarry vector_ntt::ifma_convolve(const Plan& pl, limb_t* r, std::size_t rn, const limb_t* a,
                                   std::size_t an, const limb_t* b, std::size_t bn,
                                   const u64* prepared, Scratch work) {
  return Driver::convolve(pl, r, rn, a, an, b, bn, prepared, work);
}

void vector_ntt::ifma_transform_factor(const Plan& pl, u64* out, const limb_t* b, std::size_t bn,
                                       Scratch work) {
  Driver::transform_factor(pl, out, b, bn, work);
}

#else  // no IFMA on this target: the scalar transforms stand in

bool ntt_ifma_available() { return false; }

// Never called: the path is not available on this target.
vector_ntt::TopCarry vector_ntt::ifma_convolve(const Plan&, limb_t*, std::size_t, const limb_t*,
                                               std::size_t, const limb_t*, std::size_t, const u64*,
                                               Scratch) {
  std::abort();
}
void vector_ntt::ifma_transform_factor(const Plan&, u64*, const limb_t*, std::size_t, Scratch) {
  std::abort();
}

#endif

}  // namespace limb::detail
