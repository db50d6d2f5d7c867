// Every transform path the library has, each called by name whatever the
// processor would choose, against GMP: full and low products at sizes
// around the coefficient, transform-length and cache-block boundaries,
// balanced and not, squares, and the operand shapes that break carries.
// A path this processor cannot run is skipped and says so.
#include "number/ntt.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "mul_cases.h"
#include "number/limbs.h"
#include "number/ntt_common.h"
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
  static const char* name(TransformPath p) {
    return p == TransformPath::ifma ? "ifma" : p == TransformPath::avx2 ? "avx2" : "scalar";
  }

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

TEST_P(TransformPathTest, BothSidesOfEveryTransformLengthMatchOracle) {
  // Every transform length the plan picks, 2^k and 3 2^k points up to
  // 2^15, with the largest operands it takes and one limb more: balanced,
  // five to one, and squares.
  std::mt19937_64 rng(1103);
  const auto points = [](std::size_t an, std::size_t bn) {
    return vector_ntt::make_plan(an + bn, an, bn).N;
  };
  for (std::size_t ratio : {1, 5}) {
    for (std::size_t an = ratio; points(an, an / ratio) <= (std::size_t{1} << 15); an += ratio) {
      if (points(an, an / ratio) == points(an + ratio, an / ratio + 1)) continue;
      for (std::size_t n : {an, an + ratio}) {
        const int shape = static_cast<int>(rng() % kShapes);
        auto a = shaped_limbs(rng, n, shape), b = shaped_limbs(rng, n / ratio, 8 - shape);
        check(a, b, a.size() + b.size(), false);
        if (ratio == 1) check(a, a, 2 * n, true);
      }
    }
  }
}

// Limbs holding the seven-byte coefficients `coefs`, cut off at n limbs.
std::vector<limb_t> from_coefficients(const std::vector<std::uint64_t>& coefs, std::size_t n) {
  std::vector<unsigned char> bytes(7 * coefs.size() + 8, 0);
  for (std::size_t k = 0; k < coefs.size(); ++k) std::memcpy(&bytes[7 * k], &coefs[k], 7);
  std::vector<limb_t> x(n, 0);
  std::memcpy(x.data(), bytes.data(), std::min(8 * n, bytes.size()));
  return x;
}

// Coefficients that are -1, 0 or 1 modulo one of the vector paths' primes,
// the largest multiple of one less one, and the largest coefficient: the
// residues start at the top of their range, and products of them sum near
// multiples of the primes.
std::vector<std::uint64_t> edge_coefficients() {
  std::vector<std::uint64_t> edges = {(std::uint64_t{1} << 56) - 1, (std::uint64_t{1} << 50) - 1};
  for (std::uint64_t p : vector_ntt::kPrime) {
    const std::uint64_t top = ((std::uint64_t{1} << 56) - 1) / p * p;
    for (std::uint64_t v : {p - 1, p, p + 1, 2 * p - 1, top - 1, top}) edges.push_back(v);
  }
  return edges;
}

// n limbs of coefficients drawn from the edges.
std::vector<limb_t> edge_limbs(std::mt19937_64& rng, std::size_t n) {
  const auto edges = edge_coefficients();
  std::vector<std::uint64_t> coefs(8 * n / 7 + 1);
  for (auto& x : coefs) x = edges[rng() % edges.size()];
  return from_coefficients(coefs, n);
}

TEST_P(TransformPathTest, CoefficientsAtTheEdgesOfEachPrimeMatchOracle) {
  const std::vector<std::uint64_t> edges = edge_coefficients();
  std::mt19937_64 rng(1104);
  // 3000 limbs take 8192 points, two levels above the cache block: there
  // only the mix, which the Windows build's schoolbook oracle checks slowly.
  for (std::size_t n : {7, 200, 1400, 3000}) {
    const std::size_t count = 8 * n / 7 + 1;
    for (std::size_t e = n < 3000 ? 0 : edges.size(); e <= edges.size(); ++e) {
      // One edge value throughout, then (e == edges.size()) a random mix.
      std::vector<std::uint64_t> ca(count), cb(count);
      for (std::size_t k = 0; k < count; ++k) {
        ca[k] = e < edges.size() ? edges[e] : edges[rng() % edges.size()];
        cb[k] = e < edges.size() ? edges[(e + k) % edges.size()] : edges[rng() % edges.size()];
      }
      const auto a = from_coefficients(ca, n), b = from_coefficients(cb, n);
      check(a, b, 2 * n, false);
      check(a, a, 2 * n, true);
    }
  }
}

TEST_P(TransformPathTest, LeanTransformsMatchOracleOnBothSidesOfTheSwitch) {
  // From kLeanPoints points in the power-of-two transforms, the vector
  // paths keep only part of the twiddle table (each leaf making what else
  // it needs) and transform the second operand a piece at a time: halves
  // of 2^k points (the sum and difference of its coefficients' halves) or
  // the thirds of 3 2^k, whole for the first two primes where the room
  // after the piece holds it. Transform lengths on both sides of the
  // switch, with leaves of 2048 and 4096 points; balanced, the second
  // operand much longer than the first (its coefficients past every
  // piece's boundary) and much shorter, squares and low halves; all ones,
  // coefficients at the primes' edges, and the usual shapes.
  if (GetParam() == TransformPath::scalar) GTEST_SKIP() << "no lean transforms on this path";
  std::mt19937_64 rng(1107);
  const std::size_t lean_from = vector_ntt::kLeanPoints;
  for (std::size_t N :
       {lean_from / 2, lean_from, 2 * lean_from, 3 * lean_from / 2, 3 * lean_from}) {
    const std::size_t n = 7 * N / 16;  // coefficients N / 2: the longest balanced operands
    const auto plan = vector_ntt::make_plan(2 * n, n, n);
    ASSERT_EQ(plan.N, N);
    ASSERT_EQ(vector_ntt::lean(plan), plan.M >= lean_from);
    const std::size_t shortn = n / 8, longn = 2 * n - shortn - 1;
    // Fewer shapes and products for the longest, which the Windows build's
    // schoolbook oracle checks slowly.
    const bool longest = N > 2 * lean_from;
    const std::vector<int> shapes = longest ? std::vector<int>{kShapes, kShapes + 1}
                                            : std::vector<int>{0, 5, kShapes, kShapes + 1};
    for (int shape : shapes) {
      const auto make = [&](std::size_t len) {
        return shape == kShapes       ? std::vector<limb_t>(len, ~limb_t{0})
               : shape == kShapes + 1 ? edge_limbs(rng, len)
                                      : shaped_limbs(rng, len, shape);
      };
      const auto a = make(n), b = make(n), s = make(shortn), l = make(longn);
      ASSERT_EQ(vector_ntt::make_plan(shortn + longn, shortn, longn).N, N);
      check(a, b, 2 * n, false);
      check(s, l, shortn + longn, false);
      if (shape != 5) check(a, b, n, false);
      if (!longest || shape == kShapes) check(a, a, 2 * n, true);
      if (!longest) check(l, s, shortn + longn, false);
    }
  }
}

TEST(TransformPaths, TheFastestAvailablePathIsChosen) {
  const bool ifma = transform_path_available(TransformPath::ifma),
             avx2 = transform_path_available(TransformPath::avx2);
  EXPECT_TRUE(transform_path_available(TransformPath::scalar));
  const TransformPath want = ifma   ? TransformPath::ifma
                             : avx2 ? TransformPath::avx2
                                    : TransformPath::scalar;
  EXPECT_EQ(best_transform_path(), want);
}

bool is_all_ones(const std::vector<limb_t>& x) {
  return std::all_of(x.begin(), x.end(), [](limb_t v) { return v == ~limb_t{0}; });
}

// (a * b) mod (B^L - 1) from the oracle's whole product, folded; zero as 0.
std::vector<limb_t> oracle_wrap(const std::vector<limb_t>& a, const std::vector<limb_t>& b,
                                std::size_t L) {
  auto p = oracle_product(a, b);
  p.resize(2 * L, 0);
  std::vector<limb_t> r(L);
  limb_t c = limb::add_n(r.data(), p.data(), p.data() + L, L);
  while (c) c = limb::add_1(r.data(), r.data(), L, c);
  if (is_all_ones(r)) r.assign(L, 0);
  return r;
}

// The wrap lengths of each path: powers of two on the scalar one, 7 N / 8
// for the vector ones' transform lengths N: 56 (64 points), 168 (3 x 64),
// 224, 336, 3584 (4096, above the cache block) and 5376 (3 x 2048).
std::vector<std::size_t> wrap_lengths(TransformPath path) {
  if (path == TransformPath::scalar) return {2, 256, 2048};
  return {56, 168, 224, 336, 3584, 5376};
}

TEST_P(TransformPathTest, WrappedProductsMatchOracle) {
  // Operands as long as L make the convolution wrap most; all ones make
  // every coefficient as large as it can be, and a carry out of the top
  // comes back in at the bottom.
  const TransformPath path = GetParam();
  std::mt19937_64 rng(1102);
  for (std::size_t L : wrap_lengths(path)) {
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {L, L}, {L, 1}, {L - 1, L / 2 + 1}, {L / 2, L - 1}, {L * 5 / 8, L}};
    for (auto [an, bn] : sizes) {
      for (int shape = 0; shape <= kShapes; ++shape) {
        std::vector<limb_t> a(an, ~limb_t{0}), b(bn, ~limb_t{0});
        if (shape < kShapes) {
          a = shaped_limbs(rng, an, shape);
          b = shaped_limbs(rng, bn, shape / 3 + rng() % 7);
        }
        const auto want = oracle_wrap(a, b, L);
        auto got =
            guarded(L, ntt_mul_wrap_path_work_size(path, L), [&](limb_t* r, limb::Scratch w) {
              ntt_mul_wrap_path(path, r, L, a.data(), a.size(), b.data(), b.size(), w);
            });
        if (is_all_ones(got)) got.assign(L, 0);  // the other form of zero
        ASSERT_EQ(got, want) << name(path) << ": " << an << " x " << bn << " mod B^" << L
                             << " - 1, shape " << shape;
      }
    }
  }
}

TEST_P(TransformPathTest, WrapLengthsFitTheTransformAndPayOnlyWhenShorter) {
  // The least wrap length at or above each request, on both sides of each
  // length, for operands long enough to multiply by transforms.
  const TransformPath path = GetParam();
  const std::vector<std::pair<std::size_t, std::size_t>> least =
      path == TransformPath::scalar
          ? std::vector<std::pair<std::size_t, std::size_t>>{{1, 2},       {2, 2},
                                                             {3, 4},       {1024, 1024},
                                                             {1025, 2048}, {70000, 131072}}
          : std::vector<std::pair<std::size_t, std::size_t>>{
                {1, 56},    {56, 56},   {57, 112},  {112, 112}, {113, 168},    {168, 168},
                {169, 224}, {225, 336}, {337, 448}, {449, 672}, {62502, 86016}};
  for (auto [min, L] : least) {
    const std::size_t n = 4 * L + 2000;
    EXPECT_EQ(ntt_wrap_length_path(path, min, SIZE_MAX, n, n), L) << name(path) << " " << min;
    EXPECT_EQ(ntt_wrap_length_path(path, min, L - 1, n, n), 0u) << name(path) << " " << min;
  }
  // None when the whole product's transform is no longer (3200 limbs take
  // 4096 points, and 3000 limbs wrap at 4096 on every path), and none
  // below the path's threshold for transforms.
  EXPECT_EQ(ntt_wrap_length_path(path, 3000, SIZE_MAX, 1600, 1600), 0u) << name(path);
  EXPECT_EQ(ntt_wrap_length_path(path, 3000, SIZE_MAX, 1000, 10), 0u) << name(path);
}

TEST_P(TransformPathTest, PreparedProductsMatchOracle) {
  // One b transformed once, then products of the shape it was prepared
  // for, of shorter a and shorter results (the same transform length or
  // another, which falls back on the plain operand), each against the
  // oracle; b stays as it was.
  const TransformPath path = GetParam();
  std::mt19937_64 rng(1105);
  // rn, an (the longest a) and bn: balanced, a full product of 3 2^k points
  // and one of 2^k, low halves, unbalanced, and above the cache block.
  const std::tuple<std::size_t, std::size_t, std::size_t> shapes[] = {
      {2000, 1000, 1000}, {1344 * 2, 1344, 1344}, {1793 * 2, 1793, 1793}, {1200, 1200, 1200},
      {5000, 4000, 1000}, {4100, 3000, 4100},     {14000, 7000, 7000}};
  for (const auto& s : shapes) {
    const std::size_t rn = std::get<0>(s), an = std::get<1>(s), bn = std::get<2>(s);
    const int bshape = static_cast<int>(rng() % kShapes);
    const auto b = shaped_limbs(rng, bn, bshape);
    const auto b_copy = b;
    std::vector<limb_t> store(ntt_prepare_size(path, rn, an, bn) + 1);
    std::vector<limb_t> pwork(ntt_prepare_work_size(path, rn, an, bn) + 1);
    PreparedFactor pf;
    ntt_prepare(path, pf, store.data(), rn, an, b.data(), bn,
                limb::Scratch(pwork.data(), pwork.size(), path));
    const std::size_t products[][2] = {{rn, an},
                                       {rn, an},
                                       {rn, an - 1},
                                       {rn - 1, an},
                                       {rn - 3, an - an / 9},
                                       {rn / 2, an / 2},
                                       {std::min(rn, bn + 1), 1}};
    int shape = 0;
    for (const auto& p : products) {
      const std::size_t prn = p[0], pan = p[1];
      std::vector<limb_t> a(pan, ~limb_t{0});
      if (shape++ > 0) a = shaped_limbs(rng, pan, shape % kShapes);  // the first all ones
      auto want = oracle_product(a, b);
      want.resize(prn);
      auto got = guarded(
          prn, ntt_mul_path_work_size(path, prn, pan, bn),
          [&](limb_t* r, limb::Scratch w) { ntt_mul_prepared(r, prn, a.data(), pan, pf, w); });
      ASSERT_EQ(got, want) << name(path) << ": " << pan << " x " << bn << " to " << prn
                           << " prepared for " << an << " to " << rn;
    }
    ASSERT_EQ(b, b_copy);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, TransformPathTest,
                         testing::Values(TransformPath::scalar, TransformPath::avx2,
                                         TransformPath::ifma),
                         [](const testing::TestParamInfo<TransformPath>& info) {
                           return std::string(TransformPathTest::name(info.param));
                         });

}  // namespace
