// Every transform path the library has, each called by name whatever the
// processor would choose, against GMP: full and low products at sizes
// around the coefficient, transform-length and cache-block boundaries,
// balanced and not, squares, and the operand shapes that break carries.
// A path this processor cannot run is skipped and says so.
#include "number/ntt_vector.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mul_cases.h"
#include "number/limbs.h"
#include "operands.h"

namespace {

using limb::limb_t;
using namespace limb::detail;

class TransformPathTest : public testing::TestWithParam<TransformPath> {
 protected:
  void SetUp() override {
    if (!transform_path_available(GetParam())) {
      GTEST_SKIP() << "this processor cannot run the " << name(GetParam()) << " path";
    }
  }

 public:
  static const char* name(TransformPath p) { return p == TransformPath::ifma ? "ifma" : "scalar"; }

  // r = the low rn limbs of a * b on the path, checked against the oracle.
  void check(const std::vector<limb_t>& a, const std::vector<limb_t>& b, std::size_t rn,
             bool square) {
    const TransformPath path = GetParam();
    const std::size_t an = a.size(), bn = square ? an : b.size();
    const limb_t* bp = square ? a.data() : b.data();
    auto want = oracle_product(a, square ? a : b);
    want.resize(rn);
    auto got = guarded(
        rn, ntt_mul_path_work_size(path, rn, an, bn),
        [&](limb_t* r, limb::Scratch w) { ntt_mul_path(path, r, rn, a.data(), an, bp, bn, w); });
    ASSERT_EQ(got, want) << name(path) << ": " << an << " x " << bn << " to " << rn
                         << (square ? " (square)" : "");
  }
};

TEST_P(TransformPathTest, ProductsMatchOracle) {
  std::mt19937_64 rng(1101);
  // Seven limbs make eight coefficients. The transform has 2^k or 3 2^k
  // points, whichever is the shorter fit, and blocks of up to 4096 points
  // are done in the cache: 28 x 28 limbs just fill 64 points, 29 x 29 need
  // 128; 57 x 56 take 3 x 64; 1344 x 1344 just fill 3 x 1024 and 1345 x
  // 1344 need 4096; 1792 x 1792 just fill 4096 and 1793 need 3 x 2048;
  // 3000 x 3000 take 8192 and 14000 x 13000 take 32768 points (powers of
  // two split above the cache block); 9000 x 7001 take 3 x 8192.
  const std::pair<std::size_t, std::size_t> sizes[] = {
      {1, 1},       {2, 1},       {7, 7},       {8, 7},        {9, 9},       {28, 28},
      {29, 29},     {57, 56},     {100, 3},     {255, 257},    {1000, 1000}, {1344, 1344},
      {1345, 1344}, {1792, 1792}, {1793, 1792}, {1793, 1793},  {3000, 17},   {3000, 3000},
      {4100, 4090}, {9000, 7001}, {20000, 333}, {14000, 13000}};
  for (auto [an, bn] : sizes) {
    for (int shape = 0; shape < kShapes; ++shape) {
      if (an * bn > 4000000 && shape % 3 != 0) continue;  // the large ones on fewer shapes
      auto a = shaped_limbs(rng, an, shape), b = shaped_limbs(rng, bn, shape / 3 + rng() % 7);
      check(a, b, an + bn, false);
      if (shape % 2 == 0) check(a, b, an + bn - 1 - rng() % (an + bn - 1), false);
      if (shape % 3 == 0) check(a, b, std::max<std::size_t>(1, bn / 2), false);
      if (shape % 4 == 0) check(a, a, 2 * an, true);
    }
  }
}

TEST_P(TransformPathTest, ExtremeOperandsMatchOracle) {
  // All ones times all ones makes every coefficient of the product as large
  // as it can be; powers of two leave every coefficient but one zero.
  for (std::size_t n : {5, 64, 700, 2047, 3500, 5000}) {
    std::vector<limb_t> ones(n, ~limb_t{0}), pow2(n, 0), low(n + 3, ~limb_t{0});
    pow2[n - 1] = limb_t{1} << 63;
    low[0] = 1;
    check(ones, ones, 2 * n, false);
    check(ones, ones, 2 * n, true);
    check(ones, pow2, 2 * n, false);
    check(pow2, pow2, 2 * n - 1, true);
    check(low, ones, n + 1, false);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, TransformPathTest,
                         testing::Values(TransformPath::scalar, TransformPath::ifma),
                         [](const testing::TestParamInfo<TransformPath>& info) {
                           return std::string(TransformPathTest::name(info.param));
                         });

}  // namespace
