// What the two vector transform products (AVX-512 IFMA in ntt_vector.cpp,
// AVX2 double-precision FMA in ntt_fma.cpp) share, none of it tied to an
// instruction set: the primes and Garner's constants, the choice of
// transform length, the cut of the operands into seven-byte coefficients,
// the first prime's residues parked in the result, and the join of the
// recovered coefficients with their carries.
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

constexpr u64 mul_mod(u64 a, u64 b, u64 p) {
  return static_cast<u64>(static_cast<dlimb_t>(a) * b % p);
}
constexpr u64 pow_mod(u64 b, u64 e, u64 p) {
  u64 r = 1;
  for (; e; e >>= 1) {
    if (e & 1) r = mul_mod(r, b, p);
    b = mul_mod(b, b, p);
  }
  return r;
}
constexpr u64 inv_mod(u64 a, u64 p) { return pow_mod(a % p, p - 2, p); }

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

// The scratch of a convolution on either path: two transform buffers, the
// twiddle table and its companions (M words together), the second prime's
// residues, and 7 words to align the rest to 64 bytes.
inline std::size_t convolve_work_size(const Plan& pl) {
  return 2 * pl.N + pl.M + round8(pl.cr) + 7;
}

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
TopCarry join(limb_t* r, std::size_t rn, u64 last, const u64* y1, const u64* y2, std::size_t cr);

// r[0..L) += top at the bottom, with B^L = 1: a product mod B^L - 1 from
// the carry out of its cyclic convolution.
void fold_top(limb_t* r, std::size_t L, TopCarry top);

}  // namespace limb::detail::vector_ntt
