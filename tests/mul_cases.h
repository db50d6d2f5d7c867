// Checks shared by the multiplication tests: one product through limb::mul
// or limb::mullo, with scratch of exactly the size the routine asks for and
// with a generous block, compared with GMP's mpn_mul, with guard limbs
// around the result and junk in the scratch.
#pragma once

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "number/limbs.h"
#include "number/mul.h"
#include "number/ntt.h"
#include "operands.h"

inline std::vector<limb::limb_t> shaped_limbs(std::mt19937_64& rng, std::size_t n, int shape) {
  Bytes b = shaped_operand(rng, 8 * n, shape);
  std::vector<limb::limb_t> x(n);
  std::memcpy(x.data(), b.data(), 8 * n);
  return x;
}

inline std::vector<limb::limb_t> oracle_product(const std::vector<limb::limb_t>& a,
                                                const std::vector<limb::limb_t>& b) {
  std::vector<limb::limb_t> p(a.size() + b.size());
  const bool a_longer = a.size() >= b.size();
  const auto& x = a_longer ? a : b;
  const auto& y = a_longer ? b : a;
  mpn_mul(p.data(), x.data(), static_cast<mp_size_t>(x.size()), y.data(),
          static_cast<mp_size_t>(y.size()));
  return p;
}

constexpr limb::limb_t kGuard = 0x5A5A5A5A5A5A5A5Aull;

// Runs `call(r, work)` with r of n limbs between guards and work over
// work_size limbs, sized for `path`; returns the n limbs.
template <class Call>
std::vector<limb::limb_t> guarded(std::size_t n, std::size_t work_size, Call call,
                                  limb::TransformPath path = limb::detail::best_transform_path()) {
  std::vector<limb::limb_t> r(n + 2, kGuard), work(work_size + 1, ~limb::limb_t{0});
  call(r.data() + 1, limb::Scratch(work_size ? work.data() : nullptr, work_size, path));
  EXPECT_EQ(r[0], kGuard);
  EXPECT_EQ(r[n + 1], kGuard);
  EXPECT_EQ(work[work_size], ~limb::limb_t{0}) << "scratch overrun";
  return std::vector<limb::limb_t>(r.begin() + 1, r.end() - 1);
}

inline void check_mul(std::mt19937_64& rng, std::size_t an, std::size_t bn, int shape,
                      limb::TransformPath path) {
  auto a = shaped_limbs(rng, an, shape), b = shaped_limbs(rng, bn, shape / 3 + rng() % 7);
  const auto want = oracle_product(a, b);
  const std::size_t n = an + bn;
  auto got = guarded(
      n, limb::mul_work_size(an, bn, path),
      [&](limb::limb_t* r, limb::Scratch work) { limb::mul(r, a.data(), an, b.data(), bn, work); },
      path);
  ASSERT_EQ(got, want) << "mul " << an << " x " << bn << " shape " << shape;
  got = guarded(
      n, limb::mul_work_size_bound(n),
      [&](limb::limb_t* r, limb::Scratch work) { limb::mul(r, a.data(), an, b.data(), bn, work); },
      path);
  ASSERT_EQ(got, want) << "mul with a bound's scratch " << an << " x " << bn << " shape " << shape;
}

inline void check_mullo(std::mt19937_64& rng, std::size_t an, std::size_t bn, std::size_t n,
                        int shape, limb::TransformPath path) {
  auto a = shaped_limbs(rng, an, shape), b = shaped_limbs(rng, bn, shape / 3 + rng() % 7);
  auto want = oracle_product(a, b);
  want.resize(n + an + bn, 0);
  want.resize(n);
  auto got = guarded(
      n, limb::mullo_work_size(an, bn, n, path),
      [&](limb::limb_t* r, limb::Scratch work) {
        limb::mullo(r, a.data(), an, b.data(), bn, n, work);
      },
      path);
  ASSERT_EQ(got, want) << "mullo " << an << " x " << bn << " to " << n << " shape " << shape;
  got = guarded(
      n, limb::mullo_work_size_bound(n),
      [&](limb::limb_t* r, limb::Scratch work) {
        limb::mullo(r, a.data(), an, b.data(), bn, n, work);
      },
      path);
  ASSERT_EQ(got, want) << "mullo with a bound's scratch " << an << " x " << bn << " to " << n;
}

// limb::mul and limb::mullo on `path` with their scratch from the heap, for
// tests that check results rather than scratch.
inline void mul_alloc(limb::limb_t* r, const limb::limb_t* a, std::size_t an, const limb::limb_t* b,
                      std::size_t bn, limb::TransformPath path) {
  std::vector<limb::limb_t> work(limb::mul_work_size(an, bn, path));
  limb::mul(r, a, an, b, bn, limb::Scratch(work.data(), work.size(), path));
}
inline void mullo_alloc(limb::limb_t* r, const limb::limb_t* a, std::size_t an,
                        const limb::limb_t* b, std::size_t bn, std::size_t n,
                        limb::TransformPath path) {
  std::vector<limb::limb_t> work(limb::mullo_work_size(an, bn, n, path));
  limb::mullo(r, a, an, b, bn, n, limb::Scratch(work.data(), work.size(), path));
}
