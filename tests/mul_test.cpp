// limb::mul and limb::mullo against GMP's mpn_mul at sizes on both sides of
// every algorithm threshold, balanced and unbalanced, and num_mul at widths
// around the same thresholds (not multiples of 8 among them).
#include "number/mul.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "gmp_oracle.h"
#include "mul_cases.h"
#include "number/div_schoolbook.h"
#include "number/divide.h"
#include "number/limbs.h"
#include "number/mul_adx.h"
#include "number/mul_internal.h"
#include "number/ntt.h"
#include "number/num.h"
#include "operands.h"
#include "paths.h"

namespace {

using limb::limb_t;
using namespace limb::detail;

constexpr std::size_t K = kKaratsubaThreshold, L = kMulloKaratsubaThreshold;
// The products on each transform path, at that path's thresholds.
class MulOnPath : public OnEachPath {
 protected:
  std::pair<std::size_t, std::size_t> transform_thresholds() const {
    return {limb::ntt_threshold(path()), limb::mullo_ntt_threshold(path())};
  }
};

TEST_P(MulOnPath, FullProductMatchesOracle) {
  const std::size_t T = transform_thresholds().first;
  std::mt19937_64 rng(11);
  const std::pair<std::size_t, std::size_t> sizes[] = {{1, 1},
                                                       {3, 2},
                                                       {K - 1, K - 1},
                                                       {K, K},
                                                       {K + 1, K + 1},
                                                       {K, K - 1},
                                                       {2 * K, K},
                                                       {2 * K + 1, K},
                                                       {5 * K + 3, K},
                                                       {3 * K, 2 * K + 5},
                                                       {4 * K + 1, 4 * K + 1},
                                                       {T - 1, T - 1},
                                                       {T, T},
                                                       {T + 1, T + 1},
                                                       {T, T - 1},
                                                       {2 * T + 7, T},
                                                       {3 * T, 40},
                                                       {T + 3, 1},
                                                       // Unbalanced products go to the
                                                       // transforms from half the
                                                       // threshold once their length
                                                       // is 3T/2: both sides of both.
                                                       {T - 1, (T + 1) / 2},
                                                       {T, (T + 1) / 2},
                                                       {T, (T + 1) / 2 - 1},
                                                       {2 * T + 5, T / 2 - 1},
                                                       {2 * T + 5, T / 2 + 1},
                                                       {T + T / 3, T - 1},
                                                       {5000, 4999}};
  for (auto [an, bn] : sizes) {
    for (int shape = 0; shape < kShapes; ++shape) check_mul(rng, an, bn, shape, path());
  }
}

TEST_P(MulOnPath, LowProductMatchesOracle) {
  const auto [T, M] = transform_thresholds();
  std::mt19937_64 rng(12);
  struct Case {
    std::size_t an, bn, n;
  };
  const Case cases[] = {{1, 1, 1},
                        {2, 2, 2},
                        {L - 1, L - 1, L - 1},
                        {L, L, L},
                        {L + 1, L + 1, L + 1},
                        {3 * L, 3 * L, 3 * L},
                        {5 * L + 1, 5 * L + 1, 5 * L + 1},
                        {L, 3 * L, 3 * L},
                        {3 * L - 2, 2 * L, 3 * L},
                        {K, 200, 200},
                        {150, 100, 200},
                        {3, 200, 201},
                        {90, 90, 500},
                        {T - 1, T - 1, T - 1},
                        {T, T, T},
                        {T + 1, T + 1, T + 1},
                        {M - 1, M - 1, M - 1},
                        {M, M, M},
                        {M + 1, M + 1, M + 1},
                        {M + 1, M - 1, M + 1},
                        {M, 100, M + 50},
                        {M, T, 2 * M},
                        {3000, 3001, 3001}};
  for (const Case& c : cases) {
    for (int shape = 0; shape < kShapes; ++shape) check_mullo(rng, c.an, c.bn, c.n, shape, path());
  }
}

TEST(Mul, BasecaseRowsMatchOracle) {
  // The schoolbook products both ways: the rows this processor picks (with
  // the carry-chain instructions where it has them) and the portable rows,
  // at lengths around the four-limb steps of the row kernel.
  std::mt19937_64 rng(15);
  const std::pair<std::size_t, std::size_t> sizes[] = {
      {1, 1}, {3, 1},  {4, 1},   {4, 4},         {5, 2},         {7, 7},  {8, 3},
      {9, 9}, {13, 6}, {16, 16}, {K - 1, K - 2}, {K + 5, K - 1}, {67, 41}};
  for (auto size : sizes) {
    const std::size_t an = size.first, bn = size.second;  // captured below
    for (int shape = 0; shape < kShapes; ++shape) {
      auto a = shaped_limbs(rng, an, shape), b = shaped_limbs(rng, bn, shape / 3 + rng() % 7);
      const auto want = oracle_product(a, b);
      for (bool portable : {false, true}) {
        auto got = guarded(an + bn, 0, [&](limb_t* r, limb::Scratch) {
          (portable ? mul_basecase_portable : mul_basecase)(r, a.data(), an, b.data(), bn);
        });
        ASSERT_EQ(got, want) << an << " x " << bn << " portable " << portable;
        // Low products cut at every length the routine accepts.
        for (std::size_t n = an + 1 - (bn > 1 ? 1 : 0); n < an + bn; n += 1 + n / 8) {
          got = guarded(n, 0, [&](limb_t* r, limb::Scratch) {
            (portable ? mullo_basecase_portable : mullo_basecase)(r, a.data(), an, b.data(), bn, n);
          });
          ASSERT_EQ(got, std::vector<limb_t>(want.begin(), want.begin() + n))
              << an << " x " << bn << " to " << n << " portable " << portable;
        }
      }
    }
  }
}

// The rows with the carry-chain instructions, where the build has them
// (only called where adx_available()).
limb_t row_mul_1_fast(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
#ifdef FWCALC_HAVE_ADX_ROWS
  return mul_1_adx(r, a, n, b);
#else
  return limb::mul_1(r, a, n, b);
#endif
}
limb_t row_addmul_1_fast(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
#ifdef FWCALC_HAVE_ADX_ROWS
  return addmul_1_adx(r, a, n, b);
#else
  return limb::addmul_1(r, a, n, b);
#endif
}

TEST(Mul, RowKernelsMatchOracle) {
  // The single rows of the schoolbook products, r = a * b and r += a * b,
  // with the carry-chain instructions where this processor has them and in
  // portable C, against GMP's rows: every length to 40 (each way into the
  // kernels' blocks of four, from each remainder) and a few longer, every
  // operand shape, multipliers at the edges; guards on both sides of r.
  std::mt19937_64 rng(19);
  // The last multiplier is drawn anew for each operand.
  const limb_t multipliers[] = {0, 1, 2, ~limb_t{0}, limb_t{1} << 63, 0x00000000FFFFFFFFull, 0};
  constexpr std::size_t kMultipliers = sizeof multipliers / sizeof multipliers[0];
  // r0 + a * b (r0 empty for the plain product) as n + 1 limbs.
  auto oracle_row = [](const std::vector<limb_t>& r0, const std::vector<limb_t>& a, limb_t b) {
    Z zr, za, zb, zt;
    mpz_import(zr.v, r0.size(), -1, 8, 0, 0, r0.data());
    mpz_import(za.v, a.size(), -1, 8, 0, 0, a.data());
    mpz_import(zb.v, 1, -1, 8, 0, 0, &b);
    mpz_mul(zt.v, za.v, zb.v);
    mpz_add(zt.v, zt.v, zr.v);
    std::vector<limb_t> out(a.size() + 2, 0);
    std::size_t count = 0;
    mpz_export(out.data(), &count, -1, 8, 0, 0, zt.v);
    out.resize(a.size() + 1);
    return out;
  };
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= 40; ++n) lengths.push_back(n);
  for (std::size_t n : {63, 64, 65, 66, 131}) lengths.push_back(n);
  for (std::size_t n : lengths) {
    for (int shape = 0; shape < kShapes; ++shape) {
      const auto a = shaped_limbs(rng, n, shape);
      const auto r0 = shaped_limbs(rng, n, (shape + 1 + rng() % 8) % kShapes);
      for (std::size_t k = 0; k < kMultipliers; ++k) {
        const limb_t b = k + 1 == kMultipliers ? rng() : multipliers[k];
        auto want_mul = oracle_row({}, a, b), want_add = oracle_row(r0, a, b);
        const limb_t want_hi = want_mul[n], want_carry = want_add[n];
        want_mul.resize(n);
        want_add.resize(n);
        for (bool portable : {false, true}) {
          if (!portable && !adx_available()) continue;
          limb_t hi = 0, carry = 0;
          auto got_mul = guarded(n, 0, [&](limb_t* r, limb::Scratch) {
            hi = portable ? limb::mul_1(r, a.data(), n, b) : row_mul_1_fast(r, a.data(), n, b);
          });
          auto got_add = guarded(n, 0, [&](limb_t* r, limb::Scratch) {
            std::copy(r0.begin(), r0.end(), r);
            carry =
                portable ? limb::addmul_1(r, a.data(), n, b) : row_addmul_1_fast(r, a.data(), n, b);
          });
          ASSERT_EQ(got_mul, want_mul)
              << "mul_1 " << n << " shape " << shape << " b " << b << " portable " << portable;
          ASSERT_EQ(hi, want_hi) << "mul_1 " << n << " shape " << shape << " portable " << portable;
          ASSERT_EQ(got_add, want_add)
              << "addmul_1 " << n << " shape " << shape << " b " << b << " portable " << portable;
          ASSERT_EQ(carry, want_carry)
              << "addmul_1 " << n << " shape " << shape << " portable " << portable;
        }
      }
    }
  }
}

TEST(Mul, WrappedProductMatchesOracle) {
  // a * b mod (B^N - 1) from transforms of N points, the top carry folded
  // back; B^N - 1 itself stands for zero.
  std::mt19937_64 rng(16);
  for (std::size_t N : {2, 8, 256, 4096}) {
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {1, 1}, {N, N}, {N, 1}, {N / 2 + 1, N - 1}, {N - 1, N / 2}};
    for (auto size : sizes) {
      const std::size_t an = size.first, bn = size.second;  // captured below
      for (int shape = 0; shape < kShapes; ++shape) {
        auto a = shaped_limbs(rng, an, shape), b = shaped_limbs(rng, bn, shape / 3 + rng() % 7);
        Z za, zb, m, want;
        mpz_import(za.v, an, -1, 8, 0, 0, a.data());
        mpz_import(zb.v, bn, -1, 8, 0, 0, b.data());
        mpz_ui_pow_ui(m.v, 2, 64 * N);
        mpz_sub_ui(m.v, m.v, 1);
        mpz_mul(want.v, za.v, zb.v);
        mpz_fdiv_r(want.v, want.v, m.v);
        auto got = guarded(N, ntt_scalar_mul_wrap_work_size(N), [&](limb_t* r, limb::Scratch work) {
          ntt_scalar_mul_wrap(r, N, a.data(), an, b.data(), bn, work);
        });
        Z zg;
        mpz_import(zg.v, N, -1, 8, 0, 0, got.data());
        mpz_fdiv_r(zg.v, zg.v, m.v);
        ASSERT_EQ(mpz_cmp(zg.v, want.v), 0) << an << " x " << bn << " mod B^" << N - 1;
      }
    }
  }
}

TEST(Mul, SubmulRowsMatchOracle) {
  // The row that schoolbook division subtracts, both ways, against the
  // oracle's integers, at every length to 40 (each way into the kernel's
  // blocks of four) and a few longer.
  std::mt19937_64 rng(17);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= 40; ++n) lengths.push_back(n);
  for (std::size_t n : {64, 67}) lengths.push_back(n);
  for (std::size_t n : lengths) {
    for (int shape = 0; shape < kShapes; ++shape) {
      const auto r0 = shaped_limbs(rng, n, shape), a = shaped_limbs(rng, n, shape / 2 + rng() % 5);
      const limb_t b = shape % 3 == 0 ? ~limb_t{0} : rng();
      // r - a b = want - borrow B^n with 0 <= want < B^n; by complements,
      // t = a b + (B^n - 1 - r) = borrow B^n + (B^n - 1 - want), never negative.
      std::vector<limb_t> nr(n);
      for (std::size_t i = 0; i < n; ++i) nr[i] = ~r0[i];
      Z zr, za, zb, zm, zq, zt;
      mpz_import(zr.v, n, -1, 8, 0, 0, nr.data());
      mpz_import(za.v, n, -1, 8, 0, 0, a.data());
      mpz_import(zb.v, 1, -1, 8, 0, 0, &b);
      mpz_mul(zt.v, za.v, zb.v);
      mpz_add(zt.v, zt.v, zr.v);
      mpz_ui_pow_ui(zm.v, 2, 64 * n);
      mpz_fdiv_qr(zq.v, zr.v, zt.v, zm.v);
      std::vector<limb_t> want(n + 1, 0);
      limb_t want_borrow = 0;
      std::size_t count = 0;
      mpz_export(want.data(), &count, -1, 8, 0, 0, zr.v);
      want.resize(n);
      for (auto& x : want) x = ~x;
      mpz_export(&want_borrow, &count, -1, 8, 0, 0, zq.v);
      for (bool portable : {false, true}) {
        auto got = r0;
        const limb_t borrow = portable ? submul_1_portable(got.data(), a.data(), n, b, 0)
                                       : limb::submul_1(got.data(), a.data(), n, b);
        ASSERT_EQ(got, want) << n << " portable " << portable;
        ASSERT_EQ(borrow, want_borrow) << n << " portable " << portable;
      }
    }
  }
}

TEST(Mul, Toom3MatchesOracle) {
  // Directly, on both sides of its threshold and at every remainder of the
  // three-way split, squares included; scratch exactly as the size says.
  std::mt19937_64 rng(18);
  constexpr std::size_t T3 = kToom3Threshold;
  for (std::size_t n : {T3 - 1, T3, T3 + 1, T3 + 2, 3 * T3 + 1, 3 * T3 + 2, T3 * 5, T3 * 9 - 1}) {
    for (int shape = 0; shape < kShapes; ++shape) {
      auto a = shaped_limbs(rng, n, shape), b = shaped_limbs(rng, n, shape / 3 + rng() % 7);
      if (shape == 4) b = a;
      const auto want = oracle_product(a, b);
      auto got = guarded(2 * n, toom3_mul_n_work_size(n), [&](limb_t* r, limb::Scratch work) {
        toom3_mul_n(r, a.data(), b.data(), n, work);
      });
      ASSERT_EQ(got, want) << n << " limbs, shape " << shape;
    }
  }
}

TEST(Mul, Toom4MatchesOracle) {
  // Directly, on both sides of its threshold, at every remainder of the
  // four-way split and where its pieces split again, squares included;
  // scratch exactly as the size says. Then through mul on both sides of
  // the Toom-3 and Toom-4 thresholds.
  std::mt19937_64 rng(20);
  constexpr std::size_t T3 = kToom3Threshold, T4 = kToom4Threshold;
  for (std::size_t n : {T4 - 1, T4, T4 + 1, T4 + 2, T4 + 3, 2 * T4 + 1, 4 * T4 + 2, 4 * T4 + 7}) {
    for (int shape = 0; shape < kShapes; ++shape) {
      auto a = shaped_limbs(rng, n, shape), b = shaped_limbs(rng, n, (shape + 2) % kShapes);
      if (shape == 4) b = a;
      const auto want = oracle_product(a, b);
      auto got = guarded(2 * n, toom4_mul_n_work_size(n), [&](limb_t* r, limb::Scratch work) {
        toom4_mul_n(r, a.data(), b.data(), n, work);
      });
      ASSERT_EQ(got, want) << n << " limbs, shape " << shape;
    }
  }
  for (std::size_t n : {T3 - 1, T3, T3 + 1, T4 - 1, T4, T4 + 1}) {
    for (int shape = 0; shape < kShapes; ++shape)
      check_mul(rng, n, n, shape, best_transform_path());
  }
}

TEST(Mul, UnbalancedToomMatchesOracle) {
  // Unbalanced shapes across the whole range of a/b ratios where the
  // splits in three and two pieces and in four and two are valid and on
  // both sides of where mul takes them (a quarter or two fifths longer,
  // 1.8 and 2.5 times as long, their thresholds on b), with pieces that do
  // not divide evenly: through mul, then each split directly with scratch
  // exactly as the size says.
  std::mt19937_64 rng(19);
  constexpr std::size_t T32 = kToom32Threshold, S32 = kToom32ShortThreshold, T42 = kToom42Threshold;
  struct Split {
    const char* name;
    bool (*fits)(std::size_t, std::size_t);
    void (*mul)(limb_t*, const limb_t*, std::size_t, const limb_t*, std::size_t, limb::Scratch);
    std::size_t (*work_size)(std::size_t, std::size_t, TransformPath);
  };
  const Split splits[] = {{"toom32", toom32_fits, toom32_mul, toom32_mul_work_size},
                          {"toom42", toom42_fits, toom42_mul, toom42_mul_work_size}};
  for (std::size_t bn :
       {std::size_t{5}, S32 - 1, S32, S32 + 1, T32 - 1, T32, T32 + 1, T42 - 1, T42, T42 + 1,
        2 * T32 + 3, std::size_t{97}, std::size_t{150}, std::size_t{199}, std::size_t{256}}) {
    const std::size_t quarter = (5 * bn + 3) / 4, two_fifths = (7 * bn + 4) / 5, most = 9 * bn / 5;
    for (std::size_t an : {bn + 1, bn + 2, quarter - 1, quarter, two_fifths - 1, two_fifths,
                           bn * 29 / 20, 3 * bn / 2, most, most + 1, 2 * bn - 1, 2 * bn, 2 * bn + 1,
                           2 * bn + 3, 5 * bn / 2, 5 * bn / 2 + 1, 3 * bn - 2}) {
      for (int shape = 0; shape < kShapes; ++shape) {
        check_mul(rng, an, bn, shape, best_transform_path());
        auto a = shaped_limbs(rng, an, shape), b = shaped_limbs(rng, bn, (shape + 4) % kShapes);
        const auto want = oracle_product(a, b);
        for (const auto& split : splits) {
          if (!split.fits(an, bn)) continue;
          auto got = guarded(an + bn, split.work_size(an, bn, best_transform_path()),
                             [&](limb_t* r, limb::Scratch work) {
                               split.mul(r, a.data(), an, b.data(), bn, work);
                             });
          ASSERT_EQ(got, want) << split.name << " " << an << " x " << bn << ", shape " << shape;
        }
      }
    }
  }
}

TEST_P(MulOnPath, SquaresMatchOracle) {
  const auto [T, M] = transform_thresholds();
  // mul and mullo notice a == b: the schoolbook squares (rows of every
  // length around the kernel's four-limb steps, and where they hand over
  // to the product), Karatsuba, Toom-3 and Toom-4 squares on both sides of
  // their thresholds and at every remainder of their splits, Mulders'
  // split of a square, and the transform path, which transforms once.
  std::mt19937_64 rng(13);
  constexpr std::size_t T3 = kToom3Threshold, T4 = kToom4Threshold;
  for (std::size_t n : {std::size_t{1},
                        std::size_t{2},
                        std::size_t{3},
                        kSqrRowsThreshold - 1,
                        kSqrRowsThreshold,
                        kSqrRowsThreshold + 1,
                        std::size_t{13},
                        K - 1,
                        K,
                        K + 1,
                        2 * K + 1,
                        kSqrKaratsubaThreshold - 1,
                        kSqrKaratsubaThreshold,
                        kSqrKaratsubaThreshold + 1,
                        L - 1,
                        L,
                        T3 - 1,
                        T3,
                        T3 + 1,
                        T3 + 2,
                        T4 - 1,
                        T4,
                        T4 + 1,
                        T4 + 2,
                        T4 + 3,
                        4 * T4 + 7,
                        T - 1,
                        T,
                        M,
                        2 * M + 1}) {
    for (int shape = 0; shape < kShapes; ++shape) {
      std::vector<limb_t> a = shaped_limbs(rng, n, shape);
      std::vector<limb_t> r(2 * n), want(2 * n);
      mul_alloc(r.data(), a.data(), n, a.data(), n, path());
      mpn_sqr(want.data(), a.data(), static_cast<mp_size_t>(n));
      ASSERT_EQ(r, want) << "n " << n << " shape " << shape;
      mullo_alloc(r.data(), a.data(), n, a.data(), n, n, path());
      ASSERT_TRUE(std::equal(r.begin(), r.begin() + n, want.begin())) << "n " << n;
      // Each square routine directly, with scratch exactly as the
      // product's size says, and the portable rows.
      using Square = void (*)(limb_t*, const limb_t*, std::size_t, limb::Scratch);
      const std::pair<Square, std::size_t> direct[] = {
          {karatsuba_sqr_n, karatsuba_mul_n_work_size(n)},
          {toom3_sqr_n, toom3_mul_n_work_size(n)},
          {toom4_sqr_n, toom4_mul_n_work_size(n)},
          {[](limb_t* p, const limb_t* x, std::size_t xn, limb::Scratch) {
             sqr_basecase_portable(p, x, xn);
           },
           0},
          {[](limb_t* p, const limb_t* x, std::size_t xn, limb::Scratch) {
             sqr_basecase(p, x, xn);
           },
           0}};
      for (std::size_t i = 0; i < std::size(direct); ++i) {
        if (n > 4 * T4 + 7 || (i >= 3 && n > kSqrKaratsubaThreshold + 1)) continue;
        const auto got = guarded(2 * n, direct[i].second, [&](limb_t* p, limb::Scratch work) {
          direct[i].first(p, a.data(), n, work);
        });
        ASSERT_EQ(got, want) << "routine " << i << " n " << n << " shape " << shape;
      }
    }
  }
}

TEST_P(MulOnPath, NumMulAtThresholdWidths) {
  const auto [T, M] = transform_thresholds();
  std::mt19937_64 rng(14);
  const std::size_t widths[] = {8 * (K - 1) + 5, 8 * K,     8 * L - 3, 8 * L + 1, 8 * 64 - 3,
                                8 * 64 + 8,      8 * T - 1, 8 * T + 1, 8 * M - 1, 8 * M + 9};
  // Byte offsets of a, b and the product: limb-aligned buffers are
  // multiplied where they lie, the others through copies.
  const std::size_t offsets[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 3, 0}, {0, 0, 5}};
  for (std::size_t w : widths) {
    for (int i = 0; i < 2 * kShapes; ++i) {
      Bytes a = shaped_operand(rng, w, i), b = shaped_operand(rng, w, i / 2 + rng() % 5);
      Z za(a), zb(b), p;
      mpz_mul(p.v, za.v, zb.v);
      const Bytes want = p.bytes(w);
      for (const auto& at : offsets) {
        Bytes x(w + 8, 0x5C), y(w + 8, 0x5C), product(w + 8, 0xA5);
        std::copy(a.begin(), a.end(), x.begin() + static_cast<std::ptrdiff_t>(at[0]));
        std::copy(b.begin(), b.end(), y.begin() + static_cast<std::ptrdiff_t>(at[1]));
        num_mul(x.data() + at[0], y.data() + at[1], product.data() + at[2],
                static_cast<std::int32_t>(w), path());
        auto bytes = [w](const Bytes& v, std::size_t from) {
          return Bytes(v.begin() + static_cast<std::ptrdiff_t>(from),
                       v.begin() + static_cast<std::ptrdiff_t>(from + w));
        };
        ASSERT_EQ(bytes(product, at[2]), want)
            << "width " << w << " round " << i << " offsets " << at[0] << at[1] << at[2];
        ASSERT_EQ(bytes(x, at[0]), Bytes(w, 0));
        ASSERT_EQ(bytes(y, at[1]), b);
        // Nothing beyond the width is touched.
        ASSERT_EQ(product[at[2] + w], 0xA5);
        ASSERT_EQ(x[at[0] + w], 0x5C);
      }
    }
  }
}

// The arena that every algorithm takes its scratch from: pieces in order,
// and in a checked build an end to the block that cannot be passed.
TEST(Scratch, CheckedArenaHandsOutPiecesInOrderUpToItsEnd) {
  limb_t block[10];
  limb::BasicScratch<true> work(block, 10, TransformPath::scalar);
  EXPECT_EQ(work.take(3), block);
  limb::BasicScratch<true> rest = work;  // a callee's view, as passed on
  EXPECT_EQ(rest.take(7), block + 3);
  EXPECT_EQ(rest.left(), 0u);
  EXPECT_EQ(work.left(), 7u);  // the caller's view is left as it was
  EXPECT_EQ(work.take(0), block + 3);
#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
  EXPECT_DEATH(rest.take(1), "");
  EXPECT_DEATH(work.take(8), "");
#endif
}

// Each algorithm given one limb less than its *_work_size asks for: where
// the size is exact, a checked build (debug or sanitizer) must end the
// process at once instead of writing past the block.
TEST(Scratch, UndersizedBlockIsCaught) {
  if (!limb::kScratchChecked) GTEST_SKIP() << "release build: take() does not check";
#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
  const TransformPath best = best_transform_path();
  const std::size_t T = limb::ntt_threshold(best), M = limb::mullo_ntt_threshold(best);
  std::mt19937_64 rng(17);
  auto short_by_one = [](std::size_t size) { return std::vector<limb_t>(size - 1); };
  for (std::size_t n : {2 * K, T + 7}) {  // Karatsuba, transforms
    const std::vector<limb_t> a = shaped_limbs(rng, n, 1), b = shaped_limbs(rng, n, 2);
    std::vector<limb_t> r(2 * n);
    std::vector<limb_t> work = short_by_one(limb::mul_work_size(n, n, best));
    EXPECT_DEATH(limb::mul(r.data(), a.data(), n, b.data(), n,
                           limb::Scratch(work.data(), work.size(), best)),
                 "")
        << "mul " << n;
  }
  {
    const std::size_t n = M + 3;  // a low product by transforms
    const std::vector<limb_t> a = shaped_limbs(rng, n, 1), b = shaped_limbs(rng, n, 2);
    std::vector<limb_t> r(n);
    std::vector<limb_t> work = short_by_one(limb::mullo_work_size(n, n, n, best));
    EXPECT_DEATH(limb::mullo(r.data(), a.data(), n, b.data(), n, n,
                             limb::Scratch(work.data(), work.size(), best)),
                 "");
  }
  {
    const std::size_t an = 200, bn = 100;  // divide and conquer
    std::vector<limb_t> a = shaped_limbs(rng, an, 1), b = shaped_limbs(rng, bn, 2);
    b[bn - 1] |= 1;
    std::vector<limb_t> q(an - bn + 1), r(bn);
    std::vector<limb_t> work = short_by_one(limb::div_qr_work_size(an, bn, best));
    EXPECT_DEATH(limb::div_qr(q.data(), r.data(), a.data(), an, b.data(), bn,
                              limb::Scratch(work.data(), work.size(), best)),
                 "");
  }
#endif
}

FWCALC_ON_EACH_PATH(MulOnPath);

}  // namespace
