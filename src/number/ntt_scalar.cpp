// Multiplication by number-theoretic transforms modulo three primes, in
// plain 64-bit arithmetic: the path of ntt.h that runs on any processor.
//
// Each limb is one coefficient. A coefficient of the product is below
// n * 2^128 < 2^155 for any width this program admits, and the three primes
// (each just below 2^62) multiply to about 2^186, so the residues determine
// it exactly; Garner's method recovers it and the carries are propagated on
// the way out. The primes are c * 2^27 + 1, enough for transforms of 2^27
// points: products of 2^26 limbs, beyond the largest width.
//
// The transform is radix 2, decimation in frequency forward (natural order
// in, bit-reversed out) and in time backward (bit-reversed in, natural out),
// so no permutation pass is needed. Each block of a level uses a single
// twiddle, and block k at every level takes the same table entry
// T[k] = w^bitrev(k), so one table of N/2 entries serves all levels and is
// read front to back. Blocks are processed depth first, which keeps the
// lower levels inside the cache. Residues stay fully reduced; products use
// Montgomery reduction with the twiddles stored in Montgomery form.
// One prime is done at a time, which bounds the scratch at two transform
// buffers, the table and the residues of the first two primes.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "number/mod_arith.h"
#include "number/mul_internal.h"
#include "number/ntt.h"

namespace limb::detail {

namespace {

struct Prime {
  limb_t p;     // c * 2^27 + 1, below 2^62
  limb_t pinv;  // p^-1 mod 2^64
  limb_t r1;    // 2^64 mod p: one in Montgomery form
  limb_t r2;    // 2^128 mod p: converts into Montgomery form
  limb_t g;     // a generator of the multiplicative group mod p
};

constexpr int kMaxLog = 27;

constexpr limb_t inverse_mod_b(limb_t p) {
  limb_t x = p;  // right to 3 bits for odd p; each step doubles that
  for (int i = 0; i < 5; ++i) x *= 2 - p * x;
  return x;
}

constexpr Prime make_prime(limb_t p, limb_t g) {
  const limb_t r1 = static_cast<limb_t>((static_cast<dlimb_t>(1) << 64) % p);
  const limb_t r2 = static_cast<limb_t>(static_cast<dlimb_t>(r1) * r1 % p);
  return {p, inverse_mod_b(p), r1, r2, g};
}

constexpr Prime kP0 = make_prime(4611686009971671041ull, 6);
constexpr Prime kP1 = make_prime(4611686007555751937ull, 3);
constexpr Prime kP2 = make_prime(4611686004066091009ull, 13);

inline limb_t mont(limb_t a, limb_t b, const Prime& P) {
  // a * b / 2^64 mod p for a * b < p * 2^64, fully reduced.
  const dlimb_t t = static_cast<dlimb_t>(a) * b;
  const limb_t m = static_cast<limb_t>(t) * P.pinv;
  const limb_t mh = static_cast<limb_t>((static_cast<dlimb_t>(m) * P.p) >> 64);
  const limb_t th = static_cast<limb_t>(t >> 64);
  const limb_t r = th - mh;  // the low halves cancel exactly
  return th < mh ? r + P.p : r;
}

constexpr limb_t mont_form(limb_t x, const Prime& P) {  // x * 2^64 mod p
  return static_cast<limb_t>((static_cast<dlimb_t>(x % P.p) << 64) % P.p);
}

inline limb_t add_mod(limb_t x, limb_t y, limb_t p) {
  const limb_t s = x + y;
  return s >= p ? s - p : s;
}
inline limb_t sub_mod(limb_t x, limb_t y, limb_t p) {
  const limb_t d = x - y;
  return x < y ? d + p : d;
}

// Garner's constants, each in Montgomery form for the prime it is used with.
constexpr limb_t kInvP0ModP1 = mont_form(inv_mod(kP0.p, kP1.p), kP1);
constexpr limb_t kP0ModP2 = mont_form(kP0.p, kP2);
constexpr limb_t kInvP0P1ModP2 =
    mont_form(inv_mod(mul_mod(kP0.p % kP2.p, kP1.p % kP2.p, kP2.p), kP2.p), kP2);

// Up to this many points a block is transformed level by level in place;
// larger blocks are split depth first.
constexpr std::size_t kLeaf = 2048;

// T[k] = w^bitrev(k) in Montgomery form for k < half, where w has order
// 2 * half: T[k + s] = T[k] * w^(half / (2 s)) for k < s.
void fill_table(limb_t* t, std::size_t half, limb_t w, const Prime& P) {
  t[0] = P.r1;
  for (std::size_t s = 1; s < half; s *= 2) {
    const limb_t step = mont(pow_mod(w, half / (2 * s), P.p), P.r2, P);
    for (std::size_t k = 0; k < s; ++k) t[s + k] = mont(t[k], step, P);
  }
}

inline void forward_butterflies(limb_t* a, std::size_t len, limb_t z, const Prime& P) {
  for (std::size_t j = 0; j < len; ++j) {
    const limb_t t = mont(z, a[j + len], P);
    const limb_t x = a[j];
    a[j] = add_mod(x, t, P.p);
    a[j + len] = sub_mod(x, t, P.p);
  }
}

inline void inverse_butterflies(limb_t* a, std::size_t len, limb_t z, const Prime& P) {
  for (std::size_t j = 0; j < len; ++j) {
    const limb_t u = a[j], v = a[j + len];
    a[j] = add_mod(u, v, P.p);
    a[j + len] = mont(z, sub_mod(u, v, P.p), P);
  }
}

// Transforms the n-point block a, which is block k of its level.
void forward_transform(limb_t* a, std::size_t n, std::size_t k, const limb_t* t, const Prime& P) {
  if (n > kLeaf) {
    forward_butterflies(a, n / 2, t[k], P);
    forward_transform(a, n / 2, 2 * k, t, P);
    forward_transform(a + n / 2, n / 2, 2 * k + 1, t, P);
    return;
  }
  for (std::size_t len = n / 2, kk = k; len >= 1; len /= 2, kk *= 2) {
    for (std::size_t s = 0, b = kk; s < n; s += 2 * len, ++b)
      forward_butterflies(a + s, len, t[b], P);
  }
}

void inverse_transform(limb_t* a, std::size_t n, std::size_t k, const limb_t* t, const Prime& P) {
  if (n > kLeaf) {
    inverse_transform(a, n / 2, 2 * k, t, P);
    inverse_transform(a + n / 2, n / 2, 2 * k + 1, t, P);
    inverse_butterflies(a, n / 2, t[k], P);
    return;
  }
  for (std::size_t len = 1, kk = k * (n / 2); len < n; len *= 2, kk /= 2) {
    for (std::size_t s = 0, b = kk; s < n; s += 2 * len, ++b)
      inverse_butterflies(a + s, len, t[b], P);
  }
}

// f[0..n) = a reduced mod p, zero beyond an.
void load_residues(limb_t* f, std::size_t n, const limb_t* a, std::size_t an, const Prime& P) {
  for (std::size_t j = 0; j < an; ++j) {
    limb_t x = a[j];
    x -= (x >> 62) * P.p;  // now below 2p, since p > 2^62 - 2^36
    f[j] = x >= P.p ? x - P.p : x;
  }
  zero(f + an, n - an);
}

std::size_t transform_length(std::size_t an, std::size_t bn) {
  std::size_t n = 2;
  while (n < an + bn) n *= 2;
  return n;
}

// f = the cyclic convolution of a and b mod P.p, N points; g is scratch for
// the second operand and t for the table.
void convolve(limb_t* f, limb_t* g, limb_t* t, std::size_t N, const limb_t* a, std::size_t an,
              const limb_t* b, std::size_t bn, const Prime& P) {
  const bool square = a == b && an == bn;
  const limb_t w = pow_mod(P.g, (P.p - 1) / N, P.p);
  fill_table(t, N / 2, w, P);
  load_residues(f, N, a, an, P);
  forward_transform(f, N, 0, t, P);
  if (!square) {
    load_residues(g, N, b, bn, P);
    forward_transform(g, N, 0, t, P);
  } else {
    g = f;
  }
  // mont(mont(x, y), scale) = x y / N, which undoes the transform's gain.
  const limb_t inv_n = P.p - (P.p - 1) / N;
  const limb_t scale = mont(mont(inv_n, P.r2, P), P.r2, P);
  for (std::size_t j = 0; j < N; ++j) f[j] = mont(mont(f[j], g[j], P), scale, P);
  fill_table(t, N / 2, pow_mod(w, N - 1, P.p), P);
  inverse_transform(f, N, 0, t, P);
}

// r[0..rn) = the coefficients (residues r0, r1 and f for the three primes)
// evaluated at B with their carries; returns the two limbs carried out of
// the top.
std::pair<limb_t, limb_t> garner(limb_t* r, std::size_t rn, const limb_t* r0, const limb_t* r1,
                                 const limb_t* f) {
  limb_t c0 = 0, c1 = 0;  // the carry into position k, two limbs
  for (std::size_t k = 0; k < rn; ++k) {
    const limb_t x0 = r0[k];
    const limb_t x0_1 = x0 >= kP1.p ? x0 - kP1.p : x0;  // p0 < 2 p1 and < 2 p2
    const limb_t x0_2 = x0 >= kP2.p ? x0 - kP2.p : x0;
    const limb_t x1 = mont(sub_mod(r1[k], x0_1, kP1.p), kInvP0ModP1, kP1);
    limb_t y = sub_mod(f[k], x0_2, kP2.p);
    y = sub_mod(y, mont(x1, kP0ModP2, kP2), kP2.p);
    const limb_t x2 = mont(y, kInvP0P1ModP2, kP2);
    // Coefficient = x0 + p0 (x1 + p1 x2), three limbs v0 v1 v2.
    const dlimb_t u = static_cast<dlimb_t>(kP1.p) * x2 + x1;
    const dlimb_t lo = static_cast<dlimb_t>(kP0.p) * static_cast<limb_t>(u) + x0;
    const dlimb_t hi = static_cast<dlimb_t>(kP0.p) * static_cast<limb_t>(u >> 64) + (lo >> 64);
    const dlimb_t s0 = static_cast<dlimb_t>(c0) + static_cast<limb_t>(lo);
    r[k] = static_cast<limb_t>(s0);
    const dlimb_t s1 = static_cast<dlimb_t>(c1) + static_cast<limb_t>(hi) + (s0 >> 64);
    c0 = static_cast<limb_t>(s1);
    c1 = static_cast<limb_t>(hi >> 64) + static_cast<limb_t>(s1 >> 64);
  }
  return {c0, c1};
}

// r[0..rn) = the cyclic convolution of a and b over N points (rn <= N),
// each coefficient found mod the three primes and joined with its carries;
// returns the two limbs carried out of the top. `work` holds the transform
// and the first two primes' residues: convolve_three_primes_work_size(N, rn) limbs.
std::size_t convolve_three_primes_work_size(std::size_t N, std::size_t rn) {
  return 2 * N + N / 2 + 2 * rn;
}

std::pair<limb_t, limb_t> convolve_three_primes(limb_t* r, std::size_t rn, std::size_t N,
                                                const limb_t* a, std::size_t an, const limb_t* b,
                                                std::size_t bn, Scratch work) {
  limb_t* f = work.take(N);
  limb_t* g = work.take(N);
  limb_t* t = work.take(N / 2);
  limb_t* r0 = work.take(rn);
  limb_t* r1 = work.take(rn);
  convolve(f, g, t, N, a, an, b, bn, kP0);
  copy(r0, f, rn);
  convolve(f, g, t, N, a, an, b, bn, kP1);
  copy(r1, f, rn);
  convolve(f, g, t, N, a, an, b, bn, kP2);
  return garner(r, rn, r0, r1, f);
}

}  // namespace

std::size_t ntt_scalar_mul_work_size(std::size_t rn, std::size_t an, std::size_t bn) {
  return convolve_three_primes_work_size(transform_length(std::min(an, rn), std::min(bn, rn)), rn);
}

void ntt_scalar_mul(limb_t* r, std::size_t rn, const limb_t* a, std::size_t an, const limb_t* b,
                    std::size_t bn, Scratch work) {
  an = std::min(an, rn);  // limbs at rn and above cannot reach the result
  bn = std::min(bn, rn);
  const std::size_t N = transform_length(an, bn);  // >= an + bn >= rn
  convolve_three_primes(r, rn, N, a, an, b, bn, work);
}

std::size_t ntt_scalar_mul_wrap_work_size(std::size_t N) {
  return convolve_three_primes_work_size(N, N);
}

void ntt_scalar_mul_wrap(limb_t* r, std::size_t N, const limb_t* a, std::size_t an, const limb_t* b,
                         std::size_t bn, Scratch work) {
  // The transforms' convolution is cyclic already: coefficient k collects
  // every a_i b_j with i + j = k mod N, and B^N = 1 mod B^N - 1 wraps the
  // carry out of the top back to the bottom.
  auto [c0, c1] = convolve_three_primes(r, N, N, a, an, b, bn, work);
  limb_t carry = add_1(r, r, N, c0) + add_1(r + 1, r + 1, N - 1, c1);
  while (carry) carry = add_1(r, r, N, carry);  // at most twice: the sum is below 2 (B^N - 1)
}

std::size_t ntt_scalar_wrap_length(std::size_t min_limbs, std::size_t an, std::size_t bn) {
  std::size_t L = 2, full = 2;
  while (L < min_limbs) L *= 2;
  while (full < an + bn) full *= 2;
  return L >= full || L > (std::size_t{1} << kMaxLog) ? 0 : L;
}

static_assert(kMaxLog == 27 && (kP0.p - 1) % (1ull << kMaxLog) == 0 &&
              (kP1.p - 1) % (1ull << kMaxLog) == 0 && (kP2.p - 1) % (1ull << kMaxLog) == 0);

}  // namespace limb::detail
