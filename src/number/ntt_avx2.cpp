// The transform product in AVX2 doubles with FMA, for processors that have
// those but not AVX-512 IFMA.
//
// Shape of the work: that of the IFMA path (ntt_ifma.cpp), with four
// lanes to a register instead of eight: seven-byte coefficients, one prime
// at a time, the passes in the order of TransformShape (ntt_common.h), the
// last two levels on 16-point chunks transposed 4 x 4. The plan, the
// coefficients, the primes, the parking of the first prime's residues and
// the join are ntt_common.h's too, and the work around the passes
// VectorDriver's (ntt_vector_driver.h).
//
// Arithmetic: residues are integers held in doubles, signed, which the
// 53-bit mantissa holds exactly below 2^53 = 8 p (p < 2^50). A product by
// a twiddle w (|w| < p) uses its companion wp = w / p rounded:
//   h = y w rounded, l = y w - h exactly (fma), q = y wp rounded to an
//   integer, r = (h - q p) + l = y w - q p exactly.
// Both h - q p and r are integers far below 2^53, so neither rounds. The
// integer rounding of q adds 1.5 2^52 inside the fma and takes it off again,
// which rounds correctly while |y wp| < 2^51, so multiplier inputs must stay
// below 2^51 (2p + 4 is: 2^51 - 2p > 2^32 for these primes). Then
// |y w / p - q| <= 1/2 + |y| 2^-53, and
//   |r| <= p / 2 + |y| p 2^-53 < p / 2 + |y| / 8.                       (T)
// A product of two unknown residues (mul_any) takes q from h / p instead:
// |r| <= p / 2 + |a b| 2^-52, for |a b| < 2^51 p; below 3p / 4 when
// |a b| <= p^2.
// reduce() brings any |x| < 2^53 to within p / 2 + 1, and a coefficient
// cut from the operands comes in within p / 2 + 2^5: call both R.
//
// The forward butterfly is x, y -> x + t, x - t with t = y w: by (T), with
// inputs below 2p and the two unmultiplied inputs of a radix-4 pass
// reduced first, every output is below p + (2p) / 8 after the first level
// and 1.625 p + (9 / 64) 2p < 1.91 p after the second; a radix-2 level with
// its x reduced gives below 1.25 p + 1. So everything stays below 2p.
// The backward butterfly is x, y -> x + y, (x - y) w: in a radix-4 pass
// with inputs below p + 2, the two sums of the first level and the second
// level's sum of the multiplied halves are reduced, which leaves every
// output below p + 2 and every multiplier input below 2p + 4.
//
// Lean transforms (ntt_common.h) keep the fine and coarse parts of the
// table for each direction, made from the root and its inverse. A leaf's
// own entries T[k 2^i] T[j] are products by (T) of entries below 5p / 8,
// so below p / 2 + 5p / 64 < 5p / 8 themselves, with w / p rounded as
// companions: the passes multiply by them as by the whole table's. The
// tail takes its twiddle as two products, by the fine one then by the
// coarse one: by (T) the first leaves y w (|y| < 2p + 4) below 3p / 4 and
// the second below p / 2 + 3p / 32 < 3p / 4, within what one product
// leaves, so the butterflies' bounds stand as they are.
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
#define FWCALC_HAVE_FMA_PATH 1
#endif

namespace limb::detail {

#ifdef FWCALC_HAVE_FMA_PATH
namespace {

using namespace vector_ntt;

#define FWCALC_FMA __attribute__((target("avx2,fma")))

bool detect_fma() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool fma = c & (1u << 12), osxsave = c & (1u << 27), avx = c & (1u << 28);
  if (!fma || !osxsave || !avx) return false;
  unsigned lo, hi;
  asm("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  // The operating system must save the SSE and AVX register state.
  if ((lo & 6) != 6) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return b & (1u << 5);  // AVX2
}

// Asked once, before main, like the other checks (see ntt_ifma.cpp).
const bool kFmaAvailable = detect_fma();

using vd = __m256d;

constexpr std::size_t kLeaf = kLeafPoints;
// Added and taken off again, it rounds |x| < 2^51 to the nearest integer.
constexpr double kRound = 6755399441055744.0;  // 1.5 2^52
constexpr double kTwo52 = 4503599627370496.0;  // 2^52

struct Ctx {
  vd p, pinv, round;
  u64 prime;
};

FWCALC_FMA Ctx make_ctx(u64 p) {
  const double pd = static_cast<double>(p);
  return {_mm256_set1_pd(pd), _mm256_set1_pd(1.0 / pd), _mm256_set1_pd(kRound), p};
}

// x - round(x / p) p, within R = p / 2 + 1 of zero, for |x| < 2^53: the
// product q p is within p / 2 + 1 of x, so x - q p is exact.
FWCALC_FMA inline vd reduce(vd x, const Ctx& c) {
  const vd q = _mm256_sub_pd(_mm256_fmadd_pd(x, c.pinv, c.round), c.round);
  return _mm256_fnmadd_pd(q, c.p, x);
}

// y w mod p within (T) above, for |y| < 2^51, |w| < p, wp = w / p rounded.
FWCALC_FMA inline vd mul_shoup(vd y, vd w, vd wp, const Ctx& c) {
  const vd h = _mm256_mul_pd(y, w);
  const vd l = _mm256_fmsub_pd(y, w, h);
  const vd q = _mm256_sub_pd(_mm256_fmadd_pd(y, wp, c.round), c.round);
  return _mm256_add_pd(_mm256_fnmadd_pd(q, c.p, h), l);
}

// a b mod p within p / 2 + |a b| 2^-52, for |a b| < 2^51 p (so that the
// rounding of q holds); the error of h and of 1 / p is 2^-52 of a b / p.
FWCALC_FMA inline vd mul_any(vd a, vd b, const Ctx& c) {
  const vd h = _mm256_mul_pd(a, b);
  const vd l = _mm256_fmsub_pd(a, b, h);
  const vd q = _mm256_sub_pd(_mm256_fmadd_pd(h, c.pinv, c.round), c.round);
  return _mm256_add_pd(_mm256_fnmadd_pd(q, c.p, h), l);
}

// (-p, p) -> [0, p)
FWCALC_FMA inline vd normalize(vd x, const Ctx& c) {
  return _mm256_add_pd(x, _mm256_and_pd(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ), c.p));
}

// Integers in [0, 2^52) between doubles and 64-bit lanes: 2^52 + x has x
// as its mantissa.
FWCALC_FMA inline __m256i to_u64(vd x) {
  const vd m = _mm256_set1_pd(kTwo52);
  return _mm256_castpd_si256(_mm256_xor_pd(_mm256_add_pd(x, m), m));
}
FWCALC_FMA inline vd from_u64(__m256i x) {
  const vd m = _mm256_set1_pd(kTwo52);
  return _mm256_sub_pd(_mm256_or_pd(_mm256_castsi256_pd(x), m), m);
}

FWCALC_FMA inline vd ld(const double* p) { return _mm256_load_pd(p); }
FWCALC_FMA inline void st(double* p, vd v) { _mm256_store_pd(p, v); }
FWCALC_FMA inline vd bcast(double x) { return _mm256_set1_pd(x); }

// a[i..i + 4), or zeros from `valid` on (valid a multiple of 4).
FWCALC_FMA inline vd load_or_zero(const double* a, std::size_t i, std::size_t valid) {
  return i < valid ? ld(a + i) : _mm256_setzero_pd();
}

// Four seven-byte fields at src (bytes [0, 28), reading 30) into the low
// seven bytes of four lanes.
FWCALC_FMA inline __m256i load_fields(const unsigned char* src) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 14));
  const __m256i idx = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, -128, 7, 8, 9, 10, 11, 12, 13, -128, 0,
                                       1, 2, 3, 4, 5, 6, -128, 7, 8, 9, 10, 11, 12, 13, -128);
  return _mm256_shuffle_epi8(_mm256_set_m128i(hi, lo), idx);
}

// A table as the passes read it: w[k] = T[k] = root^bitrev(k) (|w| < p)
// and w[k] / p rounded, for the k they ask for. Lean tables (ntt_common.h)
// keep the two parts instead, and a leaf's passes read the table made for
// it, whose tail takes its twiddles as fine times coarse: T[4 ch + g] =
// T[4 ch] T[g] and T[8 ch + j] = T[8 ch] T[j], the fine ones those of
// chunk 0, the coarse ones per chunk in `tail`.
struct Table {
  const double* w;
  const double* wp;
  // Lean tables only (null otherwise).
  const double* tail;     // tail[l S + i] for chunk ch0 + i: T[4 ch], T[8 ch] (l = 0, 2) and
  std::size_t ch0;        //   their companions (l = 1, 3), S = kTailStride
  const double *fw, *fp;  // the fine part, T[j] for j < P
  const double *bw, *bp;  // the coarse part, T[h P] for h < (M / 2) / P
  unsigned shift;         // log2 P
  const double* sw;       // sw[l kTailStride + c] = T[(4 << l) c] for c < kLeaf / 16
  double* local;          // room for a leaf's own table (kLocalWords)
};

// Chunks of a leaf, and the leaf's own table: T[k 2^i + j] for the levels
// the radix-4 and radix-2 passes do (2^i < n / 4), at index 2^i + j.
constexpr std::size_t kTailStride = kLeaf / 16;
constexpr std::size_t kLocalEntries = kLeaf / 4;
constexpr std::size_t kLocalWords = 2 * kLocalEntries + 4 * kTailStride;
constexpr std::size_t kStridedWords = 2 * kTailStride;  // per direction
static_assert(kLocalWords + 2 * kStridedWords <= kLeanExtraWords);

// The forward butterfly around t = y w mod p.
FWCALC_FMA inline void fwd_bfly_with(vd& x, vd& y, vd t) {
  const vd u = x;
  x = _mm256_add_pd(u, t);
  y = _mm256_sub_pd(u, t);
}

FWCALC_FMA inline void fwd_bfly(vd& x, vd& y, vd w, vd wp, const Ctx& c) {
  fwd_bfly_with(x, y, mul_shoup(y, w, wp, c));
}

// The sum is left for the caller to reduce where the bounds need it.
FWCALC_FMA inline void inv_bfly(vd& x, vd& y, vd w, vd wp, const Ctx& c) {
  const vd u = x, v = y;
  x = _mm256_add_pd(u, v);
  y = mul_shoup(_mm256_sub_pd(u, v), w, wp, c);
}

// Block of 2 len points at a, one level, twiddle number k.
FWCALC_FMA void fwd_radix2(double* a, std::size_t len, std::size_t k, const Table& t,
                           const Ctx& c) {
  const vd w = bcast(t.w[k]), wp = bcast(t.wp[k]);
  for (std::size_t j = 0; j < len; j += 4) {
    vd x = reduce(ld(a + j), c), y = ld(a + j + len);
    fwd_bfly(x, y, w, wp, c);
    st(a + j, x);
    st(a + j + len, y);
  }
}

FWCALC_FMA void inv_radix2(double* a, std::size_t len, std::size_t k, const Table& t,
                           const Ctx& c) {
  const vd w = bcast(t.w[k]), wp = bcast(t.wp[k]);
  for (std::size_t j = 0; j < len; j += 4) {
    vd x = ld(a + j), y = ld(a + j + len);
    inv_bfly(x, y, w, wp, c);
    st(a + j, reduce(x, c));
    st(a + j + len, y);
  }
}

// The two levels of a radix-4 pass on registers x0..x3 (x0 x2 and x1 x3
// at the upper level, twiddle 1; x0 x1 and x2 x3 at the lower, twiddles 2
// and 3), with the reductions the bounds at the top of the file need.
FWCALC_FMA inline void fwd_four(vd& x0, vd& x1, vd& x2, vd& x3, vd w1, vd p1, vd w2, vd p2, vd w3,
                                vd p3, const Ctx& c) {
  x0 = reduce(x0, c);
  x1 = reduce(x1, c);
  fwd_bfly(x0, x2, w1, p1, c);
  fwd_bfly(x1, x3, w1, p1, c);
  fwd_bfly(x0, x1, w2, p2, c);
  fwd_bfly(x2, x3, w3, p3, c);
}

FWCALC_FMA inline void inv_four(vd& x0, vd& x1, vd& x2, vd& x3, vd w1, vd p1, vd w2, vd p2, vd w3,
                                vd p3, const Ctx& c) {
  inv_bfly(x0, x1, w2, p2, c);
  inv_bfly(x2, x3, w3, p3, c);
  x0 = reduce(x0, c);
  x2 = reduce(x2, c);
  inv_bfly(x0, x2, w1, p1, c);
  inv_bfly(x1, x3, w1, p1, c);
  x1 = reduce(x1, c);
}

// Block of 4 m points at a, two levels: the block is number k at the upper
// level, its halves 2k and 2k + 1 at the lower. Points from `valid` on are
// taken as zero, unread.
FWCALC_FMA void fwd_radix4(double* a, std::size_t m, std::size_t k, const Table& t, const Ctx& c,
                           std::size_t valid = SIZE_MAX) {
  const vd w1 = bcast(t.w[k]), p1 = bcast(t.wp[k]);
  const vd w2 = bcast(t.w[2 * k]), p2 = bcast(t.wp[2 * k]);
  const vd w3 = bcast(t.w[2 * k + 1]), p3 = bcast(t.wp[2 * k + 1]);
  for (std::size_t j = 0; j < m; j += 4) {
    vd x0 = load_or_zero(a, j, valid), x1 = load_or_zero(a, j + m, valid),
       x2 = load_or_zero(a, j + 2 * m, valid), x3 = load_or_zero(a, j + 3 * m, valid);
    fwd_four(x0, x1, x2, x3, w1, p1, w2, p2, w3, p3, c);
    st(a + j, x0);
    st(a + j + m, x1);
    st(a + j + 2 * m, x2);
    st(a + j + 3 * m, x3);
  }
}

FWCALC_FMA void inv_radix4(double* a, std::size_t m, std::size_t k, const Table& t, const Ctx& c) {
  const vd w1 = bcast(t.w[k]), p1 = bcast(t.wp[k]);
  const vd w2 = bcast(t.w[2 * k]), p2 = bcast(t.wp[2 * k]);
  const vd w3 = bcast(t.w[2 * k + 1]), p3 = bcast(t.wp[2 * k + 1]);
  for (std::size_t j = 0; j < m; j += 4) {
    vd x0 = ld(a + j), x1 = ld(a + j + m), x2 = ld(a + j + 2 * m), x3 = ld(a + j + 3 * m);
    inv_four(x0, x1, x2, x3, w1, p1, w2, p2, w3, p3, c);
    st(a + j, x0);
    st(a + j + m, x1);
    st(a + j + 2 * m, x2);
    st(a + j + 3 * m, x3);
  }
}

// r[i][l] <-> r[l][i].
FWCALC_FMA inline void transpose4(vd* r) {
  const vd t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
  const vd t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
  r[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
  r[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
  r[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
  r[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// The twiddles of the last two levels for 16-point chunk number ch, lane g
// standing for the chunk's group of four points g: the upper level uses
// T[4 ch + g], the lower T[8 ch + 2 g + h] for h = 0, 1.
struct TailTwiddles {
  vd w2, p2, w1[2], p1[2];
};

// out[0] = the even entries of v[0..8), out[1] the odd.
FWCALC_FMA inline void split2(const double* v, vd* out) {
  const vd a = ld(v), b = ld(v + 4);
  out[0] = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8);
  out[1] = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8);
}

FWCALC_FMA inline void tail_twiddles(TailTwiddles& z, const double* w, const double* wp,
                                     std::size_t ch) {
  z.w2 = ld(w + 4 * ch);
  z.p2 = ld(wp + 4 * ch);
  split2(w + 8 * ch, z.w1);
  split2(wp + 8 * ch, z.p1);
}

// A lean tail's twiddles for chunk ch: the fine ones of chunk 0 times the
// coarse T[4 ch] and T[8 ch], as two products (see the top of the file).
struct TailCoarse {
  vd u2, q2, u1, q1;
};

FWCALC_FMA inline TailCoarse tail_coarse(const Table& t, std::size_t ch) {
  const double* v = t.tail + (ch - t.ch0);
  constexpr std::size_t S = kTailStride;
  return {bcast(v[0]), bcast(v[S]), bcast(v[2 * S]), bcast(v[3 * S])};
}

template <bool kTwo>
FWCALC_FMA inline vd tw_mul(vd y, vd w, vd wp, vd u, vd uq, const Ctx& c) {
  const vd t = mul_shoup(y, w, wp, c);
  if constexpr (kTwo) return mul_shoup(t, u, uq, c);
  return t;
}

template <bool kTwo>
FWCALC_FMA inline void fwd_tail_with(double* a, const TailTwiddles& z, const TailCoarse& u,
                                     const Ctx& c) {
  vd r[4];
  for (int i = 0; i < 4; ++i) r[i] = ld(a + 4 * i);
  transpose4(r);  // r[j] lane g = point 4 g + j
  // fwd_four with the two products
  r[0] = reduce(r[0], c);
  r[1] = reduce(r[1], c);
  fwd_bfly_with(r[0], r[2], tw_mul<kTwo>(r[2], z.w2, z.p2, u.u2, u.q2, c));
  fwd_bfly_with(r[1], r[3], tw_mul<kTwo>(r[3], z.w2, z.p2, u.u2, u.q2, c));
  fwd_bfly_with(r[0], r[1], tw_mul<kTwo>(r[1], z.w1[0], z.p1[0], u.u1, u.q1, c));
  fwd_bfly_with(r[2], r[3], tw_mul<kTwo>(r[3], z.w1[1], z.p1[1], u.u1, u.q1, c));
  for (int i = 0; i < 4; ++i) st(a + 4 * i, r[i]);  // left transposed
}

// The backward butterfly's sum into x (unreduced); returns the difference.
FWCALC_FMA inline vd inv_bfly_sum(vd& x, vd y) {
  const vd d = _mm256_sub_pd(x, y);
  x = _mm256_add_pd(x, y);
  return d;
}

template <bool kTwo>
FWCALC_FMA inline void inv_tail_with(double* a, const TailTwiddles& z, const TailCoarse& u,
                                     const Ctx& c) {
  vd r[4];
  for (int i = 0; i < 4; ++i) r[i] = ld(a + 4 * i);
  // inv_four with the two products
  r[1] = tw_mul<kTwo>(inv_bfly_sum(r[0], r[1]), z.w1[0], z.p1[0], u.u1, u.q1, c);
  r[3] = tw_mul<kTwo>(inv_bfly_sum(r[2], r[3]), z.w1[1], z.p1[1], u.u1, u.q1, c);
  r[0] = reduce(r[0], c);
  r[2] = reduce(r[2], c);
  r[2] = tw_mul<kTwo>(inv_bfly_sum(r[0], r[2]), z.w2, z.p2, u.u2, u.q2, c);
  r[3] = tw_mul<kTwo>(inv_bfly_sum(r[1], r[3]), z.w2, z.p2, u.u2, u.q2, c);
  r[1] = reduce(r[1], c);
  transpose4(r);
  for (int i = 0; i < 4; ++i) st(a + 4 * i, r[i]);
}

FWCALC_FMA void fwd_tail(double* a, std::size_t ch, const Table& t, const Ctx& c) {
  TailTwiddles z;
  if (!t.tail) {
    tail_twiddles(z, t.w, t.wp, ch);
    fwd_tail_with<false>(a, z, TailCoarse{}, c);
    return;
  }
  tail_twiddles(z, t.fw, t.fp, 0);
  fwd_tail_with<true>(a, z, tail_coarse(t, ch), c);
}

FWCALC_FMA void inv_tail(double* a, std::size_t ch, const Table& t, const Ctx& c) {
  TailTwiddles z;
  if (!t.tail) {
    tail_twiddles(z, t.w, t.wp, ch);
    inv_tail_with<false>(a, z, TailCoarse{}, c);
    return;
  }
  tail_twiddles(z, t.fw, t.fp, 0);
  inv_tail_with<true>(a, z, tail_coarse(t, ch), c);
}

// w[k] = root^bitrev(k) for k < half (half >= 32; root of order 2 half
// for a transform's table, or any root for the coarse part of a lean one,
// whose bit reversals are of log2 half bits all the same), below p in
// size, and the companions.
FWCALC_FMA void fill_table(double* tw, double* twp, std::size_t half, u64 root, u64 p,
                           const Ctx& c) {
  u64 first[4] = {1};
  for (std::size_t s = 1; s < 4; s *= 2) {
    const u64 step = pow_mod(root, half / (2 * s), p);
    for (std::size_t j = 0; j < s; ++j) first[s + j] = mul_mod(first[j], step, p);
  }
  for (std::size_t j = 0; j < 4; ++j) tw[j] = static_cast<double>(first[j]);
  // Each entry is a product by (T) of one below p in size, so all stay
  // below 5p / 8.
  for (std::size_t s = 4; s < half; s *= 2) {
    const double step = static_cast<double>(pow_mod(root, half / (2 * s), p));
    const vd w = bcast(step), wp = bcast(step / static_cast<double>(p));
    for (std::size_t j = 0; j < s; j += 4) st(tw + s + j, mul_shoup(ld(tw + j), w, wp, c));
  }
  for (std::size_t k = 0; k < half; k += 4) st(twp + k, _mm256_div_pd(ld(tw + k), c.p));
}

// Forward table to backward table, in place: w^-bitrev(k) = -T[3s-1-k]
// for k in [s, 2s), so each octave reversed and negated is the backward
// one, and so are the companions.
void flip_table(double* w, double* wp, std::size_t half) {
  for (std::size_t s = 1; s < half; s *= 2) {
    std::reverse(w + s, w + 2 * s);
    std::reverse(wp + s, wp + 2 * s);
  }
  for (std::size_t k = 1; k < half; ++k) {
    w[k] = -w[k];
    wp[k] = -wp[k];
  }
}

// ow, op = x w mod p and its companion, lane by lane, for x and w (with
// companion wp) below 5p / 8 in size, as the tables' entries are: by (T)
// the product is below p / 2 + 5p / 64 < 5p / 8 too.
FWCALC_FMA inline void twiddle_product(vd x, vd w, vd wp, double* ow, double* op, const Ctx& c) {
  const vd v = mul_shoup(x, w, wp, c);
  st(ow, v);
  st(op, _mm256_div_pd(v, c.p));
}

// T[x] for the four indices xs[0..4) of a lean table, from its parts.
FWCALC_FMA inline void lean_entries(const Table& t, const std::size_t* xs, double* ow, double* op,
                                    const Ctx& c) {
  alignas(32) double fx[4], bw[4], bp[4];
  const std::size_t mask = (std::size_t{1} << t.shift) - 1;
  for (int l = 0; l < 4; ++l) {
    fx[l] = t.fw[xs[l] & mask];
    bw[l] = t.bw[xs[l] >> t.shift];
    bp[l] = t.bp[xs[l] >> t.shift];
  }
  twiddle_product(ld(fx), ld(bw), ld(bp), ow, op, c);
}

// The table leaf number k of n points reads (see Table): T[k 2^i + j] =
// T[k 2^i] T[j] for j < 2^i, the bits of the two indices apart, and the
// tail's coarse twiddles the same way from the strided fine ones.
FWCALC_FMA Table leaf_table(std::size_t n, std::size_t& k, const Table& t, const Ctx& c) {
  if (!t.bw) return t;  // the whole table
  // Leaves of lean transforms have 2048 or 4096 points: M >= kLeanPoints.
  const int levels = __builtin_ctzll(n);
  alignas(32) std::size_t xs[16] = {};
  alignas(32) double cw[16], cp[16];
  for (int i = 0; i < levels; ++i) xs[i] = k << i;
  for (int v = 0; v < 16; v += 4) lean_entries(t, xs + v, cw + v, cp + v, c);
  double* lw = t.local;
  double* lp = lw + kLocalEntries;
  double* tail = lp + kLocalEntries;
  // Entries 1 to 3 (levels 0 and 1) in one vector; lane 0 is not read.
  alignas(32) double fx[4] = {}, uw[4] = {}, up[4] = {};
  for (std::size_t e = 1; e < 4; ++e) {
    const int i = e == 1 ? 0 : 1;
    fx[e] = t.fw[e - (std::size_t{1} << i)];
    uw[e] = cw[i];
    up[e] = cp[i];
  }
  twiddle_product(ld(fx), ld(uw), ld(up), lw, lp, c);
  for (int i = 2; (std::size_t{1} << i) < n / 4; ++i) {
    const std::size_t s = std::size_t{1} << i;
    const vd w = bcast(cw[i]), wp = bcast(cp[i]);
    for (std::size_t j = 0; j < s; j += 4)
      twiddle_product(ld(t.fw + j), w, wp, lw + s + j, lp + s + j, c);
  }
  for (int l = 0; l < 2; ++l) {
    const int i = levels - 2 + l;  // T[4 ch], T[8 ch]: ch = k n / 16 + chunk
    const vd w = bcast(cw[i]), wp = bcast(cp[i]);
    for (std::size_t j = 0; j < n / 16; j += 4) {
      twiddle_product(ld(t.sw + l * kTailStride + j), w, wp, tail + 2 * l * kTailStride + j,
                      tail + (2 * l + 1) * kTailStride + j, c);
    }
  }
  Table lt = t;
  lt.w = lw;
  lt.wp = lp;
  lt.tail = tail;
  lt.ch0 = n / 16;
  k = 1;
  return lt;
}

// f[0..n) = the seven-byte coefficients of the first `bytes` bytes at a,
// reduced to within R of zero, count of them, then zeros up to a multiple
// of 8 (the transform's first pass reads no further).
FWCALC_FMA void load_coefficients(double* f, std::size_t n, const limb_t* a, std::size_t bytes,
                                  std::size_t count, const Ctx& c) {
  n = std::min(n, round8(count));
  const auto* src = reinterpret_cast<const unsigned char*>(a);
  // x < 2^56 as xh 2^26 + xl, each exact in a double; q = round(x / p)
  // from their rounded sum, and x - q p = (xh 2^26 - q p) + xl, the first
  // part exact since it is within p / 2 + 2^5 + 2^26 of zero.
  const __m256i low26 = _mm256_set1_epi64x((1 << 26) - 1);
  const vd two26 = bcast(67108864.0);
  std::size_t i = 0;
  for (; i + 4 <= count && kCoefBytes * i + 30 <= bytes; i += 4) {
    const __m256i x = load_fields(src + kCoefBytes * i);
    const vd xh = _mm256_mul_pd(from_u64(_mm256_srli_epi64(x, 26)), two26);
    const vd xl = from_u64(_mm256_and_si256(x, low26));
    const vd xd = _mm256_add_pd(xh, xl);
    const vd q = _mm256_sub_pd(_mm256_fmadd_pd(xd, c.pinv, c.round), c.round);
    st(f + i, _mm256_add_pd(_mm256_fnmadd_pd(q, c.p, xh), xl));
  }
  const u64 p = c.prime;
  for (; i < count; ++i) {
    const u64 x = coefficient(src, bytes, i) % p;
    f[i] = x > p / 2 ? -static_cast<double>(p - x) : static_cast<double>(x);
  }
  std::fill(f + count, f + n, 0.0);
}

// Coefficients i .. i + 3 of an operand, from anywhere in it, within R
// of zero as load_coefficients makes them; those from `count` on are zero.
struct CoefReader {
  const unsigned char* src;
  std::size_t bytes, count;
};

FWCALC_FMA inline vd coefs4(const CoefReader& cr, std::size_t i, const Ctx& c) {
  if (i >= cr.count) return _mm256_setzero_pd();
  if (i + 4 <= cr.count && kCoefBytes * i + 30 <= cr.bytes) {
    const __m256i x = load_fields(cr.src + kCoefBytes * i);
    const vd xh = _mm256_mul_pd(from_u64(_mm256_srli_epi64(x, 26)), bcast(67108864.0));
    const vd xl = from_u64(_mm256_and_si256(x, _mm256_set1_epi64x((1 << 26) - 1)));
    const vd q = _mm256_sub_pd(_mm256_fmadd_pd(_mm256_add_pd(xh, xl), c.pinv, c.round), c.round);
    return _mm256_add_pd(_mm256_fnmadd_pd(q, c.p, xh), xl);
  }
  alignas(32) double v[4];
  const u64 p = c.prime;
  for (std::size_t l = 0; l < 4; ++l) {
    const u64 x = i + l < cr.count ? coefficient(cr.src, cr.bytes, i + l) % p : 0;
    v[l] = x > p / 2 ? -static_cast<double>(p - x) : static_cast<double>(x);
  }
  return ld(v);
}

// g[0..h) = half `which` of the first level of a transform of 2h points of
// the coefficients: their sum (which = 0) or difference (1) with those h
// on, the level's twiddle being 1; within 2R < 2p of zero.
FWCALC_FMA void first_level_half(double* g, std::size_t h, std::size_t which, const CoefReader& cr,
                                 const Ctx& c) {
  for (std::size_t j = 0; j < h; j += 4) {
    const vd x = coefs4(cr, j, c), y = coefs4(cr, h + j, c);
    st(g + j, which == 0 ? _mm256_add_pd(x, y) : _mm256_sub_pd(x, y));
  }
}

// f = f g mod p (not yet divided by the length: the way out does that).
// Inputs below 2p, one of them reduced first so that the product is below
// p^2; outputs below 3p / 4.
FWCALC_FMA void pointwise(double* f, const double* g, std::size_t n, const Ctx& c) {
  if (f == g) {
    for (std::size_t j = 0; j < n; j += 4) {
      const vd x = reduce(ld(f + j), c);
      st(f + j, mul_any(x, x, c));
    }
    return;
  }
  for (std::size_t j = 0; j < n; j += 4) st(f + j, mul_any(reduce(ld(f + j), c), ld(g + j), c));
}

// Powers root^(e j) for the lanes j = j0 .. j0 + 3, advanced four at a
// time: the twists of the radix-3 step, without a table. Each stays below
// 3p / 4 in size by (T).
struct TwistPowers {
  vd v, step, stepp;
};

FWCALC_FMA TwistPowers twist_powers(u64 root, u64 e, u64 p) {
  const u64 re = pow_mod(root, e, p), step = pow_mod(re, 4, p);
  double first[4];
  for (u64 l = 0, x = 1; l < 4; ++l, x = mul_mod(x, re, p)) first[l] = static_cast<double>(x);
  return {_mm256_loadu_pd(first), bcast(static_cast<double>(step)),
          bcast(static_cast<double>(step) / static_cast<double>(p))};
}

FWCALC_FMA inline vd next(TwistPowers& t, const Ctx& c) {
  const vd v = t.v;
  t.v = mul_shoup(v, t.step, t.stepp, c);
  return v;
}

// The top step of a 3M-point transform: X^3M - 1 splits into
// X^M - omega^r for the cube roots of unity omega^r, r = 0, 1, 2; block r
// becomes f mod X^M - omega^r = sum_s omega^(rs) f_s (f_s the thirds of f),
// twisted by root^(rj) at coefficient j (root of order 3M, root^M = omega)
// into a plain cyclic convolution of M points. omega^2 = -1 - omega saves
// products: y1 = x0 - x2 + omega (x1 - x2), y2 = x0 - x1 - omega (x1 - x2).
// Values in within R, out below 3R (first block) and 0.92p: the
// twists stay below p, y1 and y2 below 1.63p before them.
FWCALC_FMA void fwd_radix3(double* f, std::size_t M, std::size_t valid, u64 root, const Ctx& c) {
  const u64 p = c.prime, omega = pow_mod(root, M, p);
  const vd om = bcast(static_cast<double>(omega));
  const vd omp = bcast(static_cast<double>(omega) / static_cast<double>(p));
  TwistPowers t1 = twist_powers(root, 1, p), t2 = twist_powers(root, 2, p);
  for (std::size_t j = 0; j < M; j += 4) {
    const vd x0 = load_or_zero(f, j, valid), x1 = load_or_zero(f, M + j, valid),
             x2 = load_or_zero(f, 2 * M + j, valid);
    const vd t = mul_shoup(_mm256_sub_pd(x1, x2), om, omp, c);  // below 0.63p
    st(f + j, _mm256_add_pd(_mm256_add_pd(x0, x1), x2));
    const vd y1 = _mm256_add_pd(_mm256_sub_pd(x0, x2), t),
             y2 = _mm256_sub_pd(_mm256_sub_pd(x0, x1), t);
    st(f + M + j, mul_any(y1, next(t1, c), c));
    st(f + 2 * M + j, mul_any(y2, next(t2, c), c));
  }
}

// Block r alone of that step, g[0..M), straight from the coefficients: a
// piece of the second operand's transform (lean transforms). The first
// third comes from x0 when it is given (those coefficients reduced, by
// load_coefficients) rather than from the operand again.
FWCALC_FMA void fwd_radix3_block(double* g, std::size_t M, int r, const CoefReader& cr,
                                 const double* x0s, u64 root, const Ctx& c) {
  const u64 p = c.prime, omega = pow_mod(root, M, p);
  const vd om = bcast(static_cast<double>(omega));
  const vd omp = bcast(static_cast<double>(omega) / static_cast<double>(p));
  TwistPowers tw = twist_powers(root, static_cast<u64>(r), p);
  std::size_t j = 0;
  for (; j < M && j < cr.count; j += 4) {
    const vd x0 = x0s ? ld(x0s + j) : coefs4(cr, j, c);
    const vd x1 = coefs4(cr, M + j, c), x2 = coefs4(cr, 2 * M + j, c);
    if (r == 0) {
      st(g + j, _mm256_add_pd(_mm256_add_pd(x0, x1), x2));
      continue;
    }
    const vd t = mul_shoup(_mm256_sub_pd(x1, x2), om, omp, c);
    const vd y =
        r == 1 ? _mm256_add_pd(_mm256_sub_pd(x0, x2), t) : _mm256_sub_pd(_mm256_sub_pd(x0, x1), t);
    st(g + j, mul_any(y, next(tw, c), c));
  }
  std::fill(g + j, g + M, 0.0);  // all three thirds are zero from here
}

// Its inverse, but for the factor 3 (which the way out divides by with the
// rest of the length): untwist, then x_s = sum_r omega^(-rs) y_r. Values
// in below p + 2 (from the backward transforms), y1 and y2 below 3p / 4
// once untwisted, t below 0.69p, so out below 1.95p with the sum reduced.
FWCALC_FMA void inv_radix3(double* f, std::size_t M, u64 root, const Ctx& c) {
  const u64 p = c.prime, inv_root = inv_mod(root, p), v = pow_mod(inv_root, M, p);
  const vd om = bcast(static_cast<double>(v));
  const vd omp = bcast(static_cast<double>(v) / static_cast<double>(p));
  TwistPowers t1 = twist_powers(inv_root, 1, p), t2 = twist_powers(inv_root, 2, p);
  for (std::size_t j = 0; j < M; j += 4) {
    const vd y0 = reduce(ld(f + j), c);
    const vd y1 = mul_any(ld(f + M + j), next(t1, c), c);
    const vd y2 = mul_any(ld(f + 2 * M + j), next(t2, c), c);
    const vd t = mul_shoup(_mm256_sub_pd(y1, y2), om, omp, c);
    st(f + j, reduce(_mm256_add_pd(_mm256_add_pd(y0, y1), y2), c));
    st(f + M + j, _mm256_add_pd(_mm256_sub_pd(y0, y2), t));
    st(f + 2 * M + j, _mm256_sub_pd(_mm256_sub_pd(y0, y1), t));
  }
}

// out[0..n) = x / N mod p in [0, p) as integers, for x below 2p
// (n a multiple of 4; out may be x itself).
FWCALC_FMA void take_residues(u64* out, const double* x, std::size_t n, std::size_t N,
                              const Ctx& c) {
  const u64 p = c.prime, s = inv_mod(N % p, p);
  const vd w = bcast(static_cast<double>(s)),
           wp = bcast(static_cast<double>(s) / static_cast<double>(p));
  for (std::size_t k = 0; k < n; k += 4) {
    const __m256i v = to_u64(normalize(mul_shoup(ld(x + k), w, wp, c), c));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out + k), v);
  }
}

struct GarnerConstants {
  Ctx c1, c2;
  vd a1, a1p, b2, b2p, c2m, c2p;
};

FWCALC_FMA vd companion_of(u64 w, u64 p) {
  return bcast(static_cast<double>(w) / static_cast<double>(p));
}

// Garner's digits of four coefficients from residues x0, r1[0..4), f[0..4)
// (all in [0, p)): y1 into r1, y2 into f, the coefficient being
// x0 + p0 (y1 + p1 y2).
FWCALC_FMA inline void garner4(vd x0, u64* r1, u64* f, const GarnerConstants& g) {
  const Ctx &c1 = g.c1, &c2 = g.c2;
  auto* v1 = reinterpret_cast<__m256i*>(r1);
  auto* v2 = reinterpret_cast<__m256i*>(f);
  const vd x1 = from_u64(_mm256_load_si256(v1)), x2 = from_u64(_mm256_load_si256(v2));
  // |x1 - x0| < p1, so y1 is within 3p1 / 4 before it is made positive.
  const vd y1 = normalize(mul_shoup(_mm256_sub_pd(x1, x0), g.a1, g.a1p, c1), c1);
  // |x2 - x0| < p2 and p0 y1 mod p2 within 0.63 p2: the difference is
  // below 2p2, as mul_shoup needs.
  const vd e = _mm256_sub_pd(_mm256_sub_pd(x2, x0), mul_shoup(y1, g.b2, g.b2p, c2));
  _mm256_store_si256(v1, to_u64(y1));
  _mm256_store_si256(v2, to_u64(normalize(mul_shoup(e, g.c2m, g.c2p, c2), c2)));
}

// Garner's digits of coefficients k < cr (cr rounded up to 8 fits r1 and
// f), the first residues parked in r with the last one aside.
FWCALC_FMA void garner_digits(const limb_t* r, u64 last, u64* r1, u64* f, std::size_t cr) {
  GarnerConstants g;
  g.c1 = make_ctx(kPrime[1]);
  g.c2 = make_ctx(kPrime[2]);
  g.a1 = bcast(static_cast<double>(kInvP0ModP1));
  g.a1p = companion_of(kInvP0ModP1, kPrime[1]);
  g.b2 = bcast(static_cast<double>(kP0ModP2));
  g.b2p = companion_of(kP0ModP2, kPrime[2]);
  g.c2m = bcast(static_cast<double>(kInvP0P1ModP2));
  g.c2p = companion_of(kInvP0P1ModP2, kPrime[2]);
  const auto* src = reinterpret_cast<const unsigned char*>(r);
  std::size_t k = 0;
  // Four parked residues read as one: bytes [7k, 7k + 30) lie within r
  // while k + 4 < cr - 1 (see parked()).
  for (; k + 5 < cr; k += 4) garner4(from_u64(load_fields(src + kCoefBytes * k)), r1 + k, f + k, g);
  for (; k < cr; k += 4) {
    alignas(32) u64 x0[4];
    for (std::size_t l = 0; l < 4; ++l) {
      x0[l] = k + l + 1 < cr ? parked(r, k + l) : k + l + 1 == cr ? last : 0;
    }
    garner4(from_u64(_mm256_load_si256(reinterpret_cast<const __m256i*>(x0))), r1 + k, f + k, g);
  }
}

// A prime's tables for the forward and the backward transforms: the same
// words for a whole table (flipped between the two), apart for lean ones.
struct Tables {
  Table fwd, inv;
  double* whole;  // the whole table, to flip; null for lean ones
};

// The lean tables in store[0..table_words), for power-of-two transforms
// of M points with root rm (of order M).
FWCALC_FMA void lean_tables(Tables& tb, double* store, std::size_t M, u64 rm, const Ctx& c) {
  const u64 p = c.prime;
  const std::size_t P = fine_points(M), H = coarse_points(M);
  const u64 fine_root = pow_mod(rm, H, p);  // of order 2P: T[j] = fine_root^bitrev(j)
  double* local = store + 4 * P + 4 * H;
  double* strided = local + kLocalWords;
  for (int d = 0; d < 2; ++d) {
    Table& t = d == 0 ? tb.fwd : tb.inv;
    double* fw = store + 2 * d * P;
    double* bw = store + 4 * P + 2 * d * H;
    double* sw = strided + d * kStridedWords;
    fill_table(fw, fw + P, P, d == 0 ? fine_root : inv_mod(fine_root, p), p, c);
    fill_table(bw, bw + H, H, d == 0 ? rm : inv_mod(rm, p), p, c);
    t = Table{nullptr, nullptr, nullptr,
              0,       fw,      fw + P,
              bw,      bw + H,  static_cast<unsigned>(__builtin_ctzll(P)),
              sw,      local};
    for (std::size_t l = 0; l < 2; ++l) {
      for (std::size_t j = 0; j < kTailStride; j += 4) {
        alignas(32) std::size_t xs[4];
        alignas(32) double unused[4];  // the companions: the fine factor needs none
        for (std::size_t e = 0; e < 4; ++e) xs[e] = (std::size_t{4} << l) * (j + e);
        lean_entries(t, xs, sw + l * kTailStride + j, unused, c);
      }
    }
    t.w = t.fw;  // the passes above the leaves read T[k] for k < M / kLeaf <= P
    t.wp = t.fp;
  }
  tb.whole = nullptr;
}

// The root of order N mod kPrime[i], and the tables of the power-of-two
// transforms (of root^3 for 3 2^k points) in store[0..table_words(pl)).
FWCALC_FMA u64 prime_setup(int i, const Plan& pl, double* store, Tables& tb, const Ctx& c) {
  const u64 p = kPrime[i];
  const std::size_t N = pl.N, M = pl.M;
  const u64 root = pow_mod(kGenerator[i], (p - 1) / N, p);
  const u64 rm = N != M ? pow_mod(root, 3, p) : root;
  if (lean(pl)) {
    lean_tables(tb, store, M, rm, c);
  } else {
    fill_table(store, store + M / 2, M / 2, rm, p, c);
    tb.fwd = Table{store,   store + M / 2, nullptr, 0,       nullptr, nullptr,
                   nullptr, nullptr,       0,       nullptr, nullptr};
    tb.inv = tb.fwd;
    tb.whole = store;
  }
  return root;
}

// The backward tables from here on.
void to_inverse(Tables& tb, std::size_t M) {
  if (tb.whole) flip_table(tb.whole, tb.whole + M / 2, M / 2);
}

// What the passes' order (TransformShape) and the driver (VectorDriver)
// ask of this path.
struct Avx2Path {
  using Elem = double;
  using Table = detail::Table;
  using Tables = detail::Tables;
  using Ctx = detail::Ctx;
  static constexpr std::size_t kLanes = 4, kLeaf = detail::kLeaf;
  static void fwd_radix4(double* a, std::size_t m, std::size_t k, const Table& t, const Ctx& c,
                         std::size_t valid) {
    detail::fwd_radix4(a, m, k, t, c, valid);
  }
  static void inv_radix4(double* a, std::size_t m, std::size_t k, const Table& t, const Ctx& c) {
    detail::inv_radix4(a, m, k, t, c);
  }
  static void fwd_radix2(double* a, std::size_t len, std::size_t k, const Table& t, const Ctx& c) {
    detail::fwd_radix2(a, len, k, t, c);
  }
  static void inv_radix2(double* a, std::size_t len, std::size_t k, const Table& t, const Ctx& c) {
    detail::inv_radix2(a, len, k, t, c);
  }
  static void fwd_tail(double* a, std::size_t ch, const Table& t, const Ctx& c) {
    detail::fwd_tail(a, ch, t, c);
  }
  static void inv_tail(double* a, std::size_t ch, const Table& t, const Ctx& c) {
    detail::inv_tail(a, ch, t, c);
  }
  static void fwd_radix3(double* a, std::size_t M, std::size_t valid, u64 root, const Ctx& c) {
    detail::fwd_radix3(a, M, valid, root, c);
  }
  static Table leaf_table(std::size_t n, std::size_t& k, const Table& t, const Ctx& c) {
    return detail::leaf_table(n, k, t, c);
  }

  static Ctx make_ctx(u64 p) { return detail::make_ctx(p); }
  static u64 prime_setup(int i, const Plan& pl, double* store, Tables& tb, const Ctx& c) {
    return detail::prime_setup(i, pl, store, tb, c);
  }
  static void to_inverse(Tables& tb, const Plan& pl, const Ctx&) { detail::to_inverse(tb, pl.M); }
  static void load_coefficients(double* f, std::size_t n, const limb_t* a, std::size_t bytes,
                                std::size_t count, const Ctx& c) {
    detail::load_coefficients(f, n, a, bytes, count, c);
  }
  static CoefReader coef_reader(const limb_t* a, std::size_t bytes, std::size_t count, const Ctx&) {
    return {reinterpret_cast<const unsigned char*>(a), bytes, count};
  }
  static void first_level_half(double* g, std::size_t h, std::size_t which, const CoefReader& cr,
                               const Ctx& c) {
    detail::first_level_half(g, h, which, cr, c);
  }
  static void fwd_radix3_block(double* g, std::size_t M, int r, const CoefReader& cr,
                               const double* x0s, u64 root, const Ctx& c) {
    detail::fwd_radix3_block(g, M, r, cr, x0s, root, c);
  }
  // The division by N waits for take_residues.
  static void pointwise(double* f, const double* g, std::size_t n, std::size_t, const Ctx& c) {
    detail::pointwise(f, g, n, c);
  }
  static void inv_radix3(double* f, std::size_t M, u64 root, const Ctx& c) {
    detail::inv_radix3(f, M, root, c);
  }
  static void take_residues(u64* out, const double* f, std::size_t n, std::size_t N, const Ctx& c) {
    detail::take_residues(out, f, n, N, c);
  }
  static u64 park_residues(limb_t* r, const u64* x, std::size_t cr) {
    return vector_ntt::park_residues(r, x, 0, cr);
  }
  static TopCarry garner_join(limb_t* r, std::size_t rn, u64 last, u64* r1, u64* f,
                              std::size_t cr) {
    detail::garner_digits(r, last, r1, f, cr);
    return join(r, rn, last, r1, f, cr);
  }
};
using Driver = VectorDriver<Avx2Path>;

}  // namespace

bool ntt_avx2_available() { return kFmaAvailable; }

TopCarry vector_ntt::avx2_convolve(const Plan& pl, limb_t* r, std::size_t rn, const limb_t* a,
                                   std::size_t an, const limb_t* b, std::size_t bn,
                                   const u64* prepared, Scratch work) {
  return Driver::convolve(pl, r, rn, a, an, b, bn, prepared, work);
}

void vector_ntt::avx2_transform_factor(const Plan& pl, u64* out, const limb_t* b, std::size_t bn,
                                       Scratch work) {
  Driver::transform_factor(pl, out, b, bn, work);
}

#else  // no AVX2 on this target: the scalar transforms stand in

bool ntt_avx2_available() { return false; }

// Never called: the path is not available on this target.
vector_ntt::TopCarry vector_ntt::avx2_convolve(const Plan&, limb_t*, std::size_t, const limb_t*,
                                               std::size_t, const limb_t*, std::size_t, const u64*,
                                               Scratch) {
  std::abort();
}
void vector_ntt::avx2_transform_factor(const Plan&, u64*, const limb_t*, std::size_t, Scratch) {
  std::abort();
}

#endif

}  // namespace limb::detail
