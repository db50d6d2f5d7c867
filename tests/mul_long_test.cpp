// Long random runs of limb::mul and limb::mullo against GMP: random sizes up
// to a few transform lengths, random shapes, and a few products of a million
// bytes and more; and the same for each transform path by name, whatever
// limb::mul would choose. Labelled `long`; run in Release.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <tuple>
#include <vector>

#include "mul_cases.h"
#include "number/ntt.h"
#include "number/ntt_common.h"

namespace {

std::size_t random_size(std::mt19937_64& rng, std::size_t max) {
  // Log-uniform, so small and large sizes both come up often.
  const int bits = 1 + static_cast<int>(rng() % 64 % (std::bit_width(max)));
  return 1 + rng() % std::min(max, std::size_t{1} << bits);
}

TEST(MulLong, RandomSizesMatchOracle) {
  std::mt19937_64 rng(21);
  for (int round = 0; round < 4000; ++round) {
    const std::size_t an = random_size(rng, 20000), bn = random_size(rng, 20000);
    const int shape = static_cast<int>(rng() % kShapes);
    check_mul(rng, an, bn, shape, limb::detail::best_transform_path());
    const std::size_t n = std::max(an, bn) + rng() % (std::min(an, bn) + 1);
    check_mullo(rng, an, bn, n, shape, limb::detail::best_transform_path());
  }
}

TEST(MulLong, LargeProductsMatchOracle) {
  std::mt19937_64 rng(22);
  for (std::size_t n : {std::size_t{1} << 17, (std::size_t{1} << 17) + 1, std::size_t{300001}}) {
    for (int shape : {1, 3, 8}) {
      check_mul(rng, n, n - shape, shape, limb::detail::best_transform_path());
      check_mullo(rng, n, n, n, shape, limb::detail::best_transform_path());
    }
  }
}

TEST(MulLong, EveryTransformPathAtRandomSizesMatchesOracle) {
  using namespace limb::detail;
  std::mt19937_64 rng(23);
  for (TransformPath path : {TransformPath::scalar, TransformPath::avx2, TransformPath::ifma}) {
    if (!transform_path_available(path)) continue;
    for (int round = 0; round < 1500; ++round) {
      const std::size_t an = random_size(rng, 60000), bn = random_size(rng, 60000);
      const int shape = static_cast<int>(rng() % kShapes);
      auto a = shaped_limbs(rng, an, shape), b = shaped_limbs(rng, bn, shape / 3 + rng() % 7);
      const std::size_t rn = an + bn - rng() % (rng() & 1 ? an + bn : 2);
      auto want = oracle_product(a, b);
      want.resize(rn);
      const auto got = guarded(rn, ntt_mul_path_work_size(path, rn, an, bn),
                               [&](limb::limb_t* r, limb::Scratch work) {
                                 ntt_mul_path(path, r, rn, a.data(), an, b.data(), bn, work);
                               });
      ASSERT_EQ(got, want) << static_cast<int>(path) << ": " << an << " x " << bn << " to " << rn;
    }
  }
}

TEST(MulLong, VectorPathsAtTheLongestTablesMatchOracle) {
  // Transforms of 2^22 points and 3 2^20: the parts of the lean twiddle
  // tables grow with the length from 2^21 points (the AVX2 path's fine part
  // beyond the 512 entries a leaf needs), which the unit tests' lengths do
  // not reach. Full and low products, balanced and not, and all ones.
  using namespace limb::detail;
  std::mt19937_64 rng(24);
  for (TransformPath path : {TransformPath::avx2, TransformPath::ifma}) {
    if (!transform_path_available(path)) continue;
    for (std::size_t N : {std::size_t{1} << 22, std::size_t{3} << 20}) {
      const std::size_t n = 7 * N / 16;
      ASSERT_EQ(vector_ntt::make_plan(2 * n, n, n).N, N);
      for (int shape : {4, kShapes}) {
        const auto make = [&](std::size_t len) {
          return shape == kShapes ? std::vector<limb::limb_t>(len, ~limb::limb_t{0})
                                  : shaped_limbs(rng, len, shape);
        };
        const auto a = make(n), b = make(n), s = make(n / 5), l = make(2 * n - n / 5 - 1);
        for (const auto& c :
             {std::tuple{&a, &b, 2 * n}, std::tuple{&a, &b, n}, std::tuple{&s, &l, 2 * n - 1}}) {
          // Plain names: a lambda may not capture structured bindings in
          // every compiler the project builds with.
          const auto* x = std::get<0>(c);
          const auto* y = std::get<1>(c);
          const std::size_t rn = std::get<2>(c);
          auto want = oracle_product(*x, *y);
          want.resize(rn);
          const auto got =
              guarded(rn, ntt_mul_path_work_size(path, rn, x->size(), y->size()),
                      [&](limb::limb_t* r, limb::Scratch work) {
                        ntt_mul_path(path, r, rn, x->data(), x->size(), y->data(), y->size(), work);
                      });
          ASSERT_EQ(got, want) << static_cast<int>(path) << ": " << x->size() << " x " << y->size()
                               << " to " << rn;
        }
      }
    }
  }
}

}  // namespace
