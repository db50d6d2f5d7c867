// The instruction-set-free parts of the vector transform products.
#include "number/ntt_common.h"

#include "number/ntt.h"

namespace limb::detail::vector_ntt {

Plan make_plan(std::size_t rn, std::size_t an, std::size_t bn) {
  an = std::min(an, rn);  // limbs at rn and above cannot reach the result
  bn = std::min(bn, rn);
  Plan pl;
  pl.cr = (8 * rn + 6) / 7;
  pl.ca = std::min((8 * an + 6) / 7, pl.cr);
  pl.cb = std::min((8 * bn + 6) / 7, pl.cr);
  const std::size_t need = std::max(pl.ca + pl.cb - 1, pl.cr);
  std::size_t pow2 = 64;
  while (pow2 < need) pow2 *= 2;
  pl.N = pl.M = pow2;
  if (pow2 >= 256 && 3 * (pow2 / 4) >= need) pl.N = 3 * (pl.M = pow2 / 4);
  return pl;
}

Plan wrap_plan(std::size_t L, std::size_t an, std::size_t bn) {
  Plan pl = make_plan(L, an, bn);
  pl.cr = pl.N = 8 * L / 7;
  pl.M = pl.N % 3 == 0 ? pl.N / 3 : pl.N;
  return pl;
}

bool plan_fits(std::size_t rn, std::size_t an, std::size_t bn) {
  return make_plan(rn, an, bn).M <= (std::size_t{1} << kMaxLog);
}

std::size_t wrap_length(std::size_t min_limbs, std::size_t an, std::size_t bn) {
  // 7 N / 8 for the lengths N the transforms have, ascending: 7 2^j from 56
  // (N = 2^k from 64) and 21 2^j from 168 (N = 3 2^k from 192).
  std::size_t L = 56;
  for (;; L *= 2) {
    if (L >= min_limbs) break;
    if (L >= 112 && L / 2 * 3 >= min_limbs) {
      L = L / 2 * 3;
      break;
    }
  }
  return 8 * L / 7 < make_plan(an + bn, an, bn).N ? L : 0;
}

u64 park_residues(limb_t* r, const u64* x, std::size_t from, std::size_t cr) {
  auto* dst = reinterpret_cast<unsigned char*>(r);
  for (std::size_t k = from; k + 1 < cr; ++k) std::memcpy(dst + kCoefBytes * k, &x[k], kCoefBytes);
  return x[cr - 1];
}

// Each write of eight bytes covers the first byte of the next parked
// residue, so that one is read before.
TopCarry join_from(limb_t* r, std::size_t rn, std::size_t from, TopCarry carry, u64 last,
                   const u64* y1, const u64* y2, std::size_t cr) {
  auto* dst = reinterpret_cast<unsigned char*>(r);
  const std::size_t bytes = 8 * rn;
  u64 a0 = carry.a, a1 = carry.b, a2 = carry.c;  // the carry into coefficient k, three limbs
  u64 next = from + 1 < cr ? parked(r, from) : last;
  for (std::size_t k = from; k < cr; ++k) {
    const u64 x0 = next;
    next = k + 2 < cr ? parked(r, k + 1) : last;
    const dlimb_t u = static_cast<dlimb_t>(kPrime[1]) * y2[k] + y1[k];  // below 2^100
    const dlimb_t lo = static_cast<dlimb_t>(kPrime[0]) * static_cast<u64>(u) + x0;
    const dlimb_t hi = static_cast<dlimb_t>(kPrime[0]) * static_cast<u64>(u >> 64);
    dlimb_t s = static_cast<dlimb_t>(a0) + static_cast<u64>(lo);
    a0 = static_cast<u64>(s);
    s = (s >> 64) + a1 + static_cast<u64>(lo >> 64) + static_cast<u64>(hi);
    a1 = static_cast<u64>(s);
    a2 += static_cast<u64>(hi >> 64) + static_cast<u64>(s >> 64);
    const std::size_t at = kCoefBytes * k;
    std::memcpy(dst + at, &a0, std::min<std::size_t>(8, bytes - at));
    a0 = (a0 >> 56) | (a1 << 8);
    a1 = (a1 >> 56) | (a2 << 8);
    a2 >>= 56;
  }
  return {a0, a1, a2};
}

void fold_top(limb_t* r, std::size_t L, TopCarry top) {
  const limb_t t[3] = {top.a, top.b, top.c};
  limb_t c = add_n(r, r, t, 3);
  c = add_1(r + 3, r + 3, L - 3, c);
  while (c) c = add_1(r, r, L, c);
}

}  // namespace limb::detail::vector_ntt

namespace limb::detail {

bool ntt_vector_fits(std::size_t rn, std::size_t an, std::size_t bn) {
  return vector_ntt::plan_fits(rn, an, bn);
}

std::size_t ntt_vector_mul_work_size(std::size_t rn, std::size_t an, std::size_t bn) {
  return vector_ntt::convolve_work_size(vector_ntt::make_plan(rn, an, bn));
}

}  // namespace limb::detail
