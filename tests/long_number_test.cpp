// Division and decimal conversion of long numbers against GMP, at sizes on
// both sides of every threshold where an algorithm takes over, with
// operands shaped to hit the quotient corrections, the zero-limb cut of the
// powers of ten, empty digit blocks and wrapping of over-long digit runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gmp_oracle.h"
#include "long_operands.h"
#include "number/digits.h"
#include "number/divide.h"
#include "number/num.h"
#include "number/radix.h"
#include "number/radix_blocks.h"
#include "operands.h"
#include "paths.h"

namespace {

using limb::limb_t;
using Limbs = std::vector<limb_t>;

constexpr std::size_t kDC = limb::kDivideConquerLimbs;
constexpr std::size_t kNewtonVector = limb::kNewtonLimbsVector;

void set_limbs(Z& z, const Limbs& x) { mpz_import(z.v, x.size(), -1, 8, 0, 0, x.data()); }

Limbs limbs_of(const Z& z, std::size_t n) {
  Limbs x(n + 1, 0);  // one spare: mpz_export writes whole limbs
  std::size_t count = 0;
  if (mpz_sgn(z.v)) mpz_export(x.data(), &count, -1, 8, 0, 0, z.v);
  EXPECT_LE(count, n);
  x.resize(n);
  return x;
}

// A divisor of exactly bn limbs: top bit set or clear, powers of two and
// their neighbours, long runs of ones.
Limbs shaped_divisor(std::mt19937_64& rng, std::size_t bn, int shape) {
  Limbs d(bn);
  for (auto& l : d) l = rng();
  const int top_bit = static_cast<int>(rng() % 64);
  switch (shape) {
    case 0:  // random, top bit set: no normalising shift
      d[bn - 1] |= limb_t{1} << 63;
      break;
    case 1:  // a short top limb: a large shift
      d[bn - 1] = 1 + rng() % 255;
      break;
    case 2:  // a power of two
      std::fill(d.begin(), d.end(), 0);
      d[bn - 1] = limb_t{1} << top_bit;
      break;
    case 3:  // just below a power of two: all ones
      std::fill(d.begin(), d.end(), ~limb_t{0});
      d[bn - 1] >>= top_bit;
      break;
    case 4:  // just above a power of two
      std::fill(d.begin(), d.end(), 0);
      d[bn - 1] = limb_t{1} << top_bit;
      d[0] |= 1 + rng() % 7;
      break;
    case 5:  // top half all ones over random low limbs
      for (std::size_t i = bn / 2; i < bn; ++i) d[i] = ~limb_t{0};
      break;
    default:  // top limb 2^63 over zeros and a random low half
      for (std::size_t i = bn / 2; i < bn; ++i) d[i] = 0;
      d[bn - 1] = limb_t{1} << 63;
      break;
  }
  return d;
}
constexpr int kDivisorShapes = 7;

// A dividend of an limbs for divisor d: random, all ones, a power of two,
// a maximal or a zero remainder, or a high part just below d, whose
// quotient limbs are all near B - 1 and whose estimates saturate.
Limbs shaped_dividend(std::mt19937_64& rng, std::size_t an, const Limbs& d, int shape) {
  const std::size_t bn = d.size();
  Limbs a(an);
  for (auto& l : a) l = rng();
  Z zd, za;
  set_limbs(zd, d);
  switch (shape) {
    case 0:
      break;
    case 1:
      std::fill(a.begin(), a.end(), ~limb_t{0});
      break;
    case 2:
      std::fill(a.begin(), a.end(), 0);
      a[an - 1] = limb_t{1} << (rng() % 64);
      break;
    case 3:    // q * d + (d - 1), q below B^(an - bn): the largest remainder
    case 4: {  // q * d: remainder zero
      Limbs q(an - bn + 1);
      for (auto& l : q) l = rng();
      q.back() = 0;
      if (an > bn) q[an - bn - 1] >>= 1 + rng() % 63;
      Z zq;
      set_limbs(zq, q);
      mpz_mul(za.v, zq.v, zd.v);
      if (shape == 3) {
        mpz_add(za.v, za.v, zd.v);
        mpz_sub_ui(za.v, za.v, 1);
      }
      mpz_fdiv_r_2exp(za.v, za.v, 64 * an);
      a = limbs_of(za, an);
      break;
    }
    default: {  // (d - 1) * B^(an - bn) + random low limbs
      mpz_sub_ui(za.v, zd.v, 1);
      mpz_mul_2exp(za.v, za.v, 64 * (an - bn));
      Limbs low(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(an - bn));
      Z zl;
      set_limbs(zl, low);
      mpz_add(za.v, za.v, zl.v);
      a = limbs_of(za, an);
      break;
    }
  }
  return a;
}
constexpr int kDividendShapes = 6;

// Each on every transform path: the division's method, its products and
// its scratch follow the path.
class LongDivision : public OnEachPath {};
class LongDecimal : public OnEachPath {};

TEST_P(LongDivision, QuotientAndRemainderMatchOracle) {
  // (dividend limbs, divisor limbs): balanced and unbalanced, quotients
  // shorter and longer than the divisor, on both sides of the threshold,
  // and divisors whose reciprocals take one, two and three Newton steps.
  const std::pair<std::size_t, std::size_t> sizes[] = {
      {2 * kDC - 2, kDC - 1},
      {2 * kDC, kDC},
      {2 * kDC + 1, kDC + 1},
      {kDC + kDC - 1, kDC},
      {2 * kDC + 1, kDC + 2},
      {4 * kDC + 3, 2 * kDC + 1},
      {5 * kDC, 3 * kDC},
      {3 * kDC + 5, 2 * kDC},
      {6 * kDC, 2 * kDC},
      {11 * kDC + 7, kDC + 2},
      {9 * kDC + 1, 4 * kDC},
      {kDC + 9, 9},
      {40 * kDC + 3, 17 * kDC + 5},
      {250, 127},
      {700, 300},
      {1203, 601},
      // Around the reciprocal's threshold
      // of the vector transforms.
      {2 * kNewtonVector - 1, kNewtonVector - 1},
      {2 * kNewtonVector + 1, kNewtonVector},
      {3 * kNewtonVector / 2 + 7, kNewtonVector + 3},
      {2, 2},
      {3, 2},
      {9, 2},
      {3 * kDC, 2}};
  std::mt19937_64 rng(11);
  for (auto [an, bn] : sizes) {
    for (int ds = 0; ds < kDivisorShapes; ++ds) {
      for (int as = 0; as < kDividendShapes; ++as) {
        Limbs b = shaped_divisor(rng, bn, ds);
        Limbs a = shaped_dividend(rng, an, b, as);
        std::size_t an_used = limb::normalized(a.data(), an);
        if (an_used < bn) continue;  // the callers never divide a shorter number
        const Limbs a_before = a, b_before = b;
        Z za, zb, zq, zr;
        set_limbs(za, a);
        set_limbs(zb, b);
        mpz_tdiv_qr(zq.v, zr.v, za.v, zb.v);
        const std::size_t qn = an_used - bn + 1;

        Limbs q(qn, 0x5A5A), r(bn, 0xA5A5);
        Limbs work(limb::div_qr_work_size(an_used, bn, path()), 0xFF);
        limb::div_qr(q.data(), r.data(), a.data(), an_used, b.data(), bn,
                     limb::Scratch(work.data(), work.size(), path()));
        ASSERT_EQ(q, limbs_of(zq, qn)) << an << "/" << bn << " shapes " << ds << as;
        ASSERT_EQ(r, limbs_of(zr, bn)) << an << "/" << bn << " shapes " << ds << as;
        ASSERT_EQ(a, a_before);
        ASSERT_EQ(b, b_before);

        // With the remainder left in the dividend's limbs.
        Limbs x = a;
        x.resize(an_used + 1, 0x3C3C);
        Limbs iwork(limb::div_qr_in_place_work_size(an_used, bn, path()), 0xEE);
        std::fill(q.begin(), q.end(), 0x2468);
        limb::div_qr_in_place(q.data(), x.data(), an_used, b.data(), bn,
                              limb::Scratch(iwork.data(), iwork.size(), path()));
        x.resize(bn);
        ASSERT_EQ(q, limbs_of(zq, qn)) << "in place " << an << "/" << bn << " shapes " << ds << as;
        ASSERT_EQ(x, limbs_of(zr, bn)) << "in place " << an << "/" << bn << " shapes " << ds << as;
        ASSERT_EQ(b, b_before);
        if (bn < kDC) continue;

        // The same through a prepared reciprocal, as for any size.
        limb::PreparedDivisor pd;
        Limbs store(limb::prepared_divisor_size(bn), 0x77);
        Limbs pwork(std::max(limb::prepare_divisor_work_size(bn),
                             limb::div_qr_prepared_work_size(an_used, bn, path())),
                    0x99);
        const limb::Scratch pscratch(pwork.data(), pwork.size(), path());
        limb::prepare_divisor(pd, store.data(), b.data(), bn, pscratch);
        std::fill(q.begin(), q.end(), 0x1234);
        limb::div_qr_prepared(q.data(), r.data(), a.data(), an_used, pd, pscratch);
        ASSERT_EQ(q, limbs_of(zq, qn)) << "prepared " << an << "/" << bn << " shapes " << ds << as;
        ASSERT_EQ(r, limbs_of(zr, bn)) << "prepared " << an << "/" << bn << " shapes " << ds << as;
        ASSERT_EQ(a, a_before);

        // In place, the divisor normalised where it lies, in whole blocks
        // and in the lean blocks of the longest divisors.
        for (std::size_t lean_from : {kDC, SIZE_MAX}) {
          Limbs d = b, reciprocal(bn + 1, 0x55), x = a;
          x.resize(an_used + 1, 0x66);
          Limbs iwork(std::max(limb::prepare_divisor_work_size(bn),
                               limb::div_qr_prepared_in_place_work_size(bn, path(), lean_from)),
                      0x99);
          const limb::Scratch iscratch(iwork.data(), iwork.size(), path());
          limb::PreparedDivisor ipd;
          limb::prepare_divisor_in_place(ipd, d.data(), bn, reciprocal.data(), iscratch);
          std::fill(q.begin(), q.end(), 0x4321);
          limb::div_qr_prepared_in_place(q.data(), x.data(), an_used, ipd, iscratch, lean_from);
          x.resize(bn);
          ASSERT_EQ(q, limbs_of(zq, qn))
              << "in place " << lean_from << " " << an << "/" << bn << " shapes " << ds << as;
          ASSERT_EQ(x, limbs_of(zr, bn))
              << "in place " << lean_from << " " << an << "/" << bn << " shapes " << ds << as;
        }

        // The quotient left above the remainder, with the reciprocal of the
        // divisor's top limbs alone, in blocks as long as the divisor and
        // in blocks of a half and a quarter of it, with each block's
        // remainder from a product of the divisor's length or of the
        // block's.
        for (std::size_t block : {bn, bn / 2, bn / 4}) {
          for (limb::BlockRemainder how :
               {limb::BlockRemainder::whole, limb::BlockRemainder::lean}) {
            if (block == bn && how == limb::BlockRemainder::lean) continue;
            const std::size_t h = block == bn ? bn : std::max<std::size_t>(block, 2);
            const std::size_t k = std::max<std::size_t>(block, 1);
            Limbs d = b, xh(h + 1, 0x55), x = a;
            x.resize(an_used + 1, 0x66);
            const int shift = __builtin_clzll(d[bn - 1]);
            limb::shift_left(d.data(), d.data(), bn, shift);
            Limbs twork(std::max(limb::prepare_divisor_work_size(h),
                                 limb::div_qr_top_work_size(bn, k, how, path())),
                        0x99);
            const limb::Scratch tscratch(twork.data(), twork.size(), path());
            limb::PreparedDivisor top;
            limb::prepare_divisor_in_place(top, d.data() + bn - h, h, xh.data(), tscratch);
            limb::div_qr_top(x.data(), an_used, d.data(), bn, shift, xh.data(), h, k, how,
                             tscratch);
            const int lean = how == limb::BlockRemainder::lean;
            ASSERT_EQ(Limbs(x.begin() + static_cast<std::ptrdiff_t>(bn), x.end()), limbs_of(zq, qn))
                << "top " << block << " lean " << lean << " " << an << "/" << bn << " shapes " << ds
                << as;
            x.resize(bn);
            ASSERT_EQ(x, limbs_of(zr, bn)) << "top " << block << " lean " << lean << " " << an
                                           << "/" << bn << " shapes " << ds << as;
          }
        }

        // A reciprocal a few units off costs correction steps, not results.
        limb_t* reciprocal = store.data() + bn;
        if ((ds + as) % 2) {
          limb::add_1(reciprocal, reciprocal, bn + 1, 5);
        } else {
          limb::sub_1(reciprocal, reciprocal, bn + 1, 5);
        }
        limb::div_qr_prepared(q.data(), r.data(), a.data(), an_used, pd, pscratch);
        ASSERT_EQ(q, limbs_of(zq, qn)) << "off by 5 " << an << "/" << bn;
        ASSERT_EQ(r, limbs_of(zr, bn)) << "off by 5 " << an << "/" << bn;
      }
    }
  }
}

TEST_P(LongDivision, ScratchBoundsCoverTheExactSizes) {
  // The conversions size their one block with these bounds before the
  // operands' exact sizes are known.
  std::mt19937_64 rng(15);
  for (int i = 0; i < 3000; ++i) {
    const std::size_t len = 2 + rng() % (i < 2000 ? 6000 : 400000);
    const std::size_t bn = 1 + rng() % (len - 1), an = len - bn;
    ASSERT_LE(limb::mul_work_size(an, bn, path()), limb::mul_work_size_bound(len))
        << an << "x" << bn;
    const std::size_t n = std::max(an, bn) + rng() % len;
    ASSERT_LE(limb::mullo_work_size(an, bn, n, path()), limb::mullo_work_size_bound(n))
        << an << "x" << bn;
    if (an >= bn) {
      ASSERT_LE(limb::div_qr_work_size(an, bn, path()), limb::div_qr_work_size_bound(an, bn))
          << an << "/" << bn;
    }
  }
}

// Widths (bytes) on both sides of the division and conversion thresholds,
// most of them not multiples of 8.
std::vector<std::size_t> threshold_widths() {
  std::vector<std::size_t> w;
  for (std::size_t limbs : {kDC, 2 * kDC, limb::kToDecimalLimbs, limb::kFromDecimalChunks}) {
    w.push_back(8 * limbs - 9);
    w.push_back(8 * limbs - 1);
    w.push_back(8 * limbs + 3);
  }
  w.push_back(20001);
  // Divisors of half the width on both sides of the vector path's
  // reciprocal threshold.
  w.push_back(16 * kNewtonVector - 13);
  w.push_back(16 * kNewtonVector + 21);
  return w;
}

TEST_P(LongDivision, NumDivmodKeepsItsContract) {
  std::mt19937_64 rng(12);
  for (std::size_t w : threshold_widths()) {
    const auto width = static_cast<std::int32_t>(w);
    for (int i = 0; i < 3 * kShapes; ++i) {
      Bytes a = shaped_operand(rng, w, i), b = shaped_operand(rng, w, i / kShapes + rng() % 7);
      // Divisors of every length, the dividend's included.
      std::fill(b.begin() + static_cast<std::ptrdiff_t>(1 + rng() % w), b.end(), 0);
      Z za(a), zb(b), zq, zr;
      Bytes want_q(w, 0xFF), want_r = a;
      if (mpz_sgn(zb.v) != 0) {
        mpz_fdiv_qr(zq.v, zr.v, za.v, zb.v);
        want_q = zq.bytes(w);
        want_r = zr.bytes(w);
      }
      // Limb-aligned buffers are divided where they lie, the others
      // through copies.
      for (std::size_t at : {0, 1}) {
        Bytes x(w + 8, 0x11), y(w + 8, 0x22), rem(w + 8, 0x3C);
        std::copy(a.begin(), a.end(), x.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy(b.begin(), b.end(), y.begin() + static_cast<std::ptrdiff_t>(3 * at));
        num_divmod(x.data() + at, y.data() + 3 * at, rem.data() + 5 * at, width, path());
        auto bytes = [w](const Bytes& v, std::size_t from) {
          return Bytes(v.begin() + static_cast<std::ptrdiff_t>(from),
                       v.begin() + static_cast<std::ptrdiff_t>(from + w));
        };
        ASSERT_EQ(bytes(x, at), want_q) << "width " << w << " round " << i << " offset " << at;
        ASSERT_EQ(bytes(rem, 5 * at), want_r)
            << "width " << w << " round " << i << " offset " << at;
        ASSERT_EQ(bytes(y, 3 * at), b);
        ASSERT_EQ(x[at + w], 0x11);
        ASSERT_EQ(rem[5 * at + w], 0x3C);
      }
    }
  }
}

std::string to_decimal(const Bytes& a, limb::TransformPath path) {
  const auto width = static_cast<std::int32_t>(a.size());
  std::string text(num_decimal_capacity(width), '?');
  text.resize(num_to_decimal(a.data(), width, text.data(), path));
  return text;
}

TEST_P(LongDecimal, WritingMatchesOracle) {
  std::mt19937_64 rng(13);
  for (std::size_t w : threshold_widths()) {
    for (int i = 0; i < 2 * kShapes; ++i) {
      Bytes a = shaped_operand(rng, w, i);
      ASSERT_EQ(to_decimal(a, path()), Z(a).str()) << "width " << w << " shape " << i;
    }
    for (int i = 0; i < kDecimalShapes; ++i) {
      Z z;
      decimal_shaped(rng, w, i, z);
      Bytes a = z.bytes(w);
      ASSERT_EQ(to_decimal(a, path()), Z(a).str()) << "width " << w << " decimal shape " << i;
    }
  }
}

TEST_P(LongDecimal, EveryDigitCountMatchesOracle) {
  // Writing takes several 19-digit chunks per pass and drops the zero
  // chunks a last pass makes above the value: 10^k - 1, 10^k and
  // 10^k + 10^(k-1) - 1 for every digit count k the width holds, at widths
  // of the short path, the one-piece writer and the first splits.
  const std::size_t widths[] = {17,
                                25,
                                31,
                                8 * limb::kToDecimalLimbs - 1,
                                8 * limb::kToDecimalLimbs + 3,
                                16 * limb::kToDecimalLimbs + 5};
  for (std::size_t w : widths) {
    const std::size_t kmax = max_power_of_ten(w);
    for (std::size_t k = 1; k <= kmax; ++k) {
      Z p, z;
      mpz_ui_pow_ui(p.v, 10, k);
      for (int form = 0; form < 3; ++form) {
        mpz_set(z.v, p.v);
        if (form != 1) mpz_sub_ui(z.v, z.v, 1);
        if (form == 2) {
          mpz_ui_pow_ui(z.v, 10, k - 1);
          mpz_add(z.v, z.v, p.v);
          mpz_sub_ui(z.v, z.v, 1);
        }
        Bytes a = z.bytes(w);
        ASSERT_EQ(to_decimal(a, path()), Z(a).str())
            << "width " << w << " 10^" << k << " form " << form;
      }
    }
  }
}

// Shape i of the decimal writers' tables, i < kDecimalShapes + 2: the
// decimal shapes, then all ones and long runs of ones and zeros.
Bytes decimal_case(std::mt19937_64& rng, std::size_t w, int i) {
  Z z;
  if (i < kDecimalShapes) {
    decimal_shaped(rng, w, i, z);
  } else {
    Z r(shaped_operand(rng, w, i == kDecimalShapes ? 1 : 8));
    mpz_set(z.v, r.v);
  }
  return z.bytes(w);
}

TEST_P(LongDecimal, WritingByReciprocalsMatchesOracle) {
  // Wide enough that the largest powers of ten are divided by through
  // their reciprocals, each reused by all the divisions of its level.
  const std::size_t w = 8 * 5 * limb::kReciprocalPowerLimbs + 3;
  std::mt19937_64 rng(16);
  for (int i = 0; i < kDecimalShapes + 2; ++i) {
    Bytes a = decimal_case(rng, w, i);
    const std::string text = Z(a).str();
    ASSERT_EQ(to_decimal(a, path()), text) << "shape " << i;
    // Printing goes out in pieces, several of them at this length.
    testing::internal::CaptureStdout();
    num_print_decimal(a.data(), static_cast<std::int32_t>(w), path());
    ASSERT_EQ(testing::internal::GetCapturedStdout(), text) << "shape " << i;
  }
}

// Reads `digits` at width w and compares with the oracle's value mod 256^w.
void expect_reads(const std::string& digits, std::size_t w, limb::TransformPath path);

TEST_P(LongDecimal, LongestSplitsAndJoinsMatchOracle) {
  // Wide enough that writing divides by its top power (over
  // limb::kShortBlockPowerLimbs) in blocks of a quarter or a half of it
  // and by the next one in whole blocks, and that reading's longest joins and squarings go in
  // pieces. At the second width the digits fill just over a power of two
  // of chunks, where reading's top power is multiplied by as the one below
  // it twice; at the first, a third more, where it is built.
#ifdef FWCALC_PLAIN_ORACLE
  GTEST_SKIP() << "millions of digits are beyond the plain oracle";
#endif
  std::mt19937_64 rng(19);
  for (std::size_t w : {std::size_t{1000003}, std::size_t{1137001}}) {
    for (int i = 0; i < kDecimalShapes + 2; ++i) {
      const Bytes a = decimal_case(rng, w, i);
      const std::string text = Z(a).str();
      ASSERT_EQ(to_decimal(a, path()), text) << "width " << w << " shape " << i;
      expect_reads(text, w, path());
    }
    // Runs past the width's digits, of every shape.
    for (int shape = 0; shape < 4; ++shape) {
      expect_reads(digit_run(rng, 25 * w / 10 + 1 + rng() % 20, shape, 0), w, path());
    }
  }
}

TEST_P(LongDecimal, ConversionsAcrossTheirBlockChoicesMatchOracle) {
  // Writing weighs each split's scratch against the number's size and
  // gives the longest powers below limb::kShortBlockPowerLimbs blocks of
  // a half or a quarter of their length where whole blocks would touch
  // too much: widths on both sides of each change of that choice (about
  // 20, 30, 40, 60, 80 and 200 thousand bytes), widths not a multiple of
  // eight among them. Reading at the same widths moves its top power
  // over the others before the last join, and joins the halves in
  // place: digit runs that fill the width, just over a power of two of
  // chunks (the top power not built) and runs that wrap, which take more
  // segments than one.
#ifdef FWCALC_PLAIN_ORACLE
  GTEST_SKIP() << "hundreds of thousands of digits are beyond the plain oracle";
#endif
  std::mt19937_64 rng(23);
  for (std::size_t w :
       {std::size_t{19999}, std::size_t{20005}, std::size_t{29997}, std::size_t{30001},
        std::size_t{39995}, std::size_t{40003}, std::size_t{59999}, std::size_t{60007},
        std::size_t{79993}, std::size_t{80001}, std::size_t{100003}, std::size_t{199997},
        std::size_t{200011}, std::size_t{300001}}) {
    for (int i = 0; i < kDecimalShapes + 2; ++i) {
      const Bytes a = decimal_case(rng, w, i);
      const std::string text = Z(a).str();
      ASSERT_EQ(to_decimal(a, path()), text) << "width " << w << " shape " << i;
      expect_reads(text, w, path());
    }
    // The reader's segment: the least power of two of chunks (from 16)
    // that holds the chunks of a number of the width's limbs.
    const std::size_t n = (w + 7) / 8;
    std::size_t chunks = 16;
    while (chunks < n + n / 63 + 2) chunks *= 2;
    for (int shape = 0; shape < 4; ++shape) {
      expect_reads(digit_run(rng, 19 * chunks / 2 + 19 * (1 + rng() % 40), shape, 0), w, path());
      expect_reads(digit_run(rng, 19 * chunks + 1 + rng() % (19 * chunks), shape, shape % 3), w,
                   path());
    }
  }
}

TEST_P(LongDecimal, ReadingWithinItsMemoryBoundMatchesOracle) {
  // From 4096 limbs reading cuts its products to the room left below a
  // bound on what it touches, moves the powers it still needs down over
  // the others, leaves its top power unbuilt, and at a width that is not
  // a multiple of 8 writes all but the top limb in place. Widths on both
  // sides of 4096 limbs, of 10^5 bytes and 3 * 10^5, and just past a
  // power of two of chunks; each read into a buffer between guard bytes,
  // aligned and not (where it keeps a copy of the number beside it):
  // values of every decimal shape, digit runs that fill the width, and
  // runs past it that wrap and take more segments than one.
#ifdef FWCALC_PLAIN_ORACLE
  GTEST_SKIP() << "hundreds of thousands of digits are beyond the plain oracle";
#endif
  struct Case {
    std::size_t width;
    std::size_t offset;  // of the number in its guarded buffer
  };
  const Case cases[] = {{8 * 4095, 8},     {8 * 4096 - 1, 8}, {8 * 4096, 8}, {8 * 4096 + 3, 8},
                        {8 * 4096 + 5, 3}, {100000, 8},       {100001, 8},   {100007, 5},
                        {129285, 8},       {129285, 1},       {300000, 8},   {300007, 8}};
  std::mt19937_64 rng(29);
  constexpr std::size_t kGuard = 16;
  auto read = [&](const std::string& digits, const Case& c) {
    const std::size_t w = c.width;
    Z z;
    mpz_set_str(z.v, digits.c_str(), 10);
    Bytes buf(c.offset + w + kGuard, 0xC3);
    const std::string line = digits + "*";
    const char* end =
        num_from_decimal(line.c_str(), buf.data() + c.offset, static_cast<std::int32_t>(w), path());
    ASSERT_EQ(end, line.c_str() + digits.size()) << "width " << w;
    const Bytes want = z.bytes(w);
    ASSERT_TRUE(
        std::equal(want.begin(), want.end(), buf.begin() + static_cast<std::ptrdiff_t>(c.offset)))
        << "width " << w << ", " << digits.size() << " digits";
    for (std::size_t k = 0; k < buf.size(); ++k) {
      if (k < c.offset || k >= c.offset + w) {
        ASSERT_EQ(buf[k], 0xC3) << "width " << w << " byte " << k;
      }
    }
  };
  for (const Case& c : cases) {
    const std::size_t w = c.width;
    for (int i = 0; i < kDecimalShapes + 2; ++i) read(Z(decimal_case(rng, w, i)).str(), c);
    // Values whose limbs below the top one are all zeros or all ones, so
    // that the joins' sums carry into the top limb, once inside the width
    // and once over 256^w and a little more, which wraps.
    const std::size_t top_bit = 64 * ((w - 1) / 8);
    for (int wrap = 0; wrap < 2; ++wrap) {
      for (long delta : {-1L, 0L, 1L}) {
        Z z;
        mpz_ui_pow_ui(z.v, 2, top_bit);
        if (delta < 0) mpz_sub_ui(z.v, z.v, 1);
        if (delta > 0) mpz_add_ui(z.v, z.v, 1);
        if (wrap) {
          Z t;
          mpz_ui_pow_ui(t.v, 2, 8 * w);
          mpz_mul_ui(t.v, t.v, 3);
          mpz_add(z.v, z.v, t.v);
        }
        read(z.str(), c);
      }
    }
    const std::size_t fill = max_power_of_ten(w) + 1;
    for (int shape = 0; shape < 4; ++shape) {
      read(digit_run(rng, fill, shape, shape % 3), c);
      read(digit_run(rng, fill + 1 + rng() % 40, shape, 0), c);
      read(digit_run(rng, 3 * fill + rng() % fill, shape, 0), c);
    }
  }
}

void expect_reads(const std::string& digits, std::size_t w, limb::TransformPath path) {
  Z z;
  if (!digits.empty()) mpz_set_str(z.v, digits.c_str(), 10);
  Bytes out(w, 0xC3);
  const std::string line = digits + ")";
  const char* end = num_from_decimal(line.c_str(), out.data(), static_cast<std::int32_t>(w), path);
  ASSERT_EQ(end, line.c_str() + digits.size()) << "width " << w;
  ASSERT_EQ(out, z.bytes(w)) << "width " << w << ", " << digits.size() << " digits";
}

TEST(DecimalRows, RowReadingMatchesOracleOnBothKernels) {
  // Reading's single-limb steps, through the processor's row kernel (a
  // chunk a pass, from limb::kRowReadLimbs limbs of value on) and the
  // portable twin (two chunks a pass), with the run's end found or given:
  // every run length from one chunk to
  // several past the widths' limbs, into widths of 1 to 24 limbs and the
  // basecase's widest, with x holding garbage as the callers leave it; the
  // digits in a block of their own length, so that the sanitizers see a
  // read past the run's end. Random digits, runs of 9 and of 0, halves of
  // zeros, powers of ten and one off, and 2^(64 j) - 1 and 2^(64 j).
  std::mt19937_64 rng(31);
  auto check = [](const std::string& text, std::size_t m) {
    if (text.size() < 19) return;  // the callers read a whole first chunk
    Z z;
    mpz_set_str(z.v, text.c_str(), 10);
    const Bytes want = z.bytes(8 * m);
    const std::size_t len = text.size();
    std::unique_ptr<char[]> line(new char[len + 1]);
    std::memcpy(line.get(), text.c_str(), len);
    line[len] = ')';
    for (const int path : {0, 1, 2, 3}) {
      const bool portable = path & 1;
      // The run's end found by testing its bytes, or given.
      const char* const known = path & 2 ? line.get() + len : nullptr;
      const char* cursor = line.get();
      int k = 0;
      const limb_t first = limb::next_chunk(&cursor, known, &k);
      ASSERT_EQ(k, 19);
      constexpr limb_t kGarbage = 0xA5A5A5A5A5A5A5A5ull;
      Limbs x(m + 1, kGarbage);
      std::size_t used = m + 1;
      const char* end = (portable ? limb::read_decimal_rows_portable : limb::read_decimal_rows)(
          cursor, first, x.data(), m, &used, known);
      ASSERT_EQ(end, line.get() + len) << len << " digits, path " << path;
      ASSERT_LE(used, m);
      ASSERT_EQ(x[m], kGarbage);
      Bytes got(8 * m, 0);
      std::memcpy(got.data(), x.data(), 8 * used);
      ASSERT_EQ(got, want) << len << " digits into " << m << " limbs, path " << path;
    }
  };
  std::vector<std::size_t> widths;
  for (std::size_t m = 1; m <= 24; ++m) widths.push_back(m);
  widths.push_back(limb::kFromDecimalChunks - 1);
  for (const std::size_t m : widths) {
    const std::size_t most = 19 * (m + 4);
    for (std::size_t len = 19; len <= most; len += len < 60 || m < 4 ? 1 : 1 + rng() % 9) {
      for (int shape = 0; shape < 4; ++shape) check(digit_run(rng, len, shape, shape % 3), m);
    }
    for (std::size_t k = 19; k <= most; k += 1 + k / 40) {
      Z p, z;
      mpz_ui_pow_ui(p.v, 10, k);
      for (const long d : {-1L, 0L, 1L}) {
        mpz_set(z.v, p.v);
        if (d < 0) mpz_sub_ui(z.v, z.v, 1);
        if (d > 0) mpz_add_ui(z.v, z.v, 1);
        check(z.str(), m);
      }
    }
    for (std::size_t j = 1; j <= m + 2; ++j) {
      Z z;
      mpz_ui_pow_ui(z.v, 2, 64 * j);
      check(z.str(), m);
      mpz_sub_ui(z.v, z.v, 1);
      check(z.str(), m);
    }
  }
}

TEST(DecimalRows, ReadingARunOfKnownLengthMatchesOracle) {
  // num_from_decimal_run reads the digits a word at a time with no byte
  // past them: each run in a block of exactly its length, with no
  // terminator, so that the sanitizers see any read beyond. Widths of one
  // word and less, of the row kernel's change, and on both sides of the
  // joins' threshold; runs of every length to past the width's digits
  // (they wrap), and of the joins' lengths; the same bytes as
  // num_from_decimal's (into an aligned and an unaligned destination) and
  // the oracle's value mod 256^w.
  std::mt19937_64 rng(37);
  const std::size_t joins = 8 * limb::kFromDecimalChunks;
  const std::size_t widths[] = {1,   2,   7,   8,   9,   11,  15,        16,        17,  23,
                                24,  25,  31,  32,  63,  64,  65,        72,        127, 200,
                                512, 513, 520, 521, 767, 800, joins - 9, joins + 3, 2100};
  for (const std::size_t w : widths) {
    const std::size_t fill = max_power_of_ten(w) + 1;
    std::vector<std::size_t> lengths;
    for (std::size_t len = 0; len <= std::min<std::size_t>(fill + 40, 120); ++len)
      lengths.push_back(len);
    for (const std::size_t len : {fill - 1, fill, fill + 1, 2 * fill + 5, 19 * (fill / 19 + 1),
                                  19 * limb::kFromDecimalChunks - 1, 19 * limb::kFromDecimalChunks,
                                  19 * limb::kBlockReadChunks - 1, 19 * limb::kBlockReadChunks})
      lengths.push_back(len);
    // Runs read by blocks: a head of one digit, of none (whole blocks), of
    // a block less one.
    for (std::size_t blocks = 1; blocks <= 4; ++blocks)
      for (const std::size_t len : {blocks * limb::kBlockDigits - 1, blocks * limb::kBlockDigits,
                                    blocks * limb::kBlockDigits + 1})
        lengths.push_back(len);
    for (const std::size_t len : lengths) {
      for (int shape = 0; shape < 4; ++shape) {
        const std::string text = len > 0 ? digit_run(rng, len, shape, shape % 3) : "";
        Z z;
        if (len > 0) mpz_set_str(z.v, text.c_str(), 10);
        std::unique_ptr<char[]> run(new char[len]);
        std::memcpy(run.get(), text.data(), len);
        Bytes got(w, 0xC3);
        num_from_decimal_run(run.get(), len, got.data(), static_cast<std::int32_t>(w));
        ASSERT_EQ(got, z.bytes(w)) << "width " << w << ", " << len << " digits, shape " << shape;
        // Into a destination one byte off word alignment, which the rows
        // cannot work in.
        Bytes again(w + 1, 0x3C);
        const std::string line = text + "/";
        num_from_decimal(line.c_str(), again.data() + 1, static_cast<std::int32_t>(w));
        ASSERT_EQ(got, Bytes(again.begin() + 1, again.end()))
            << "width " << w << ", " << len << " digits";
      }
    }
  }
}

TEST_P(LongDecimal, ReadingMatchesOracle) {
  std::mt19937_64 rng(14);
  for (std::size_t w : threshold_widths()) {
    const std::size_t n = (w + 7) / 8;
    // Chunks per segment of the long-run reader, and so the run lengths
    // where segments begin.
    std::size_t seg = 16;
    while (seg < n + n / 63 + 2) seg *= 2;
    const std::size_t lengths[] = {19 * limb::kFromDecimalChunks - 1,
                                   19 * limb::kFromDecimalChunks,
                                   19 * limb::kFromDecimalChunks + 1,
                                   19 * seg,
                                   19 * seg + 1,
                                   2 * 19 * seg + 18,
                                   10 * w + 99,
                                   24 * 3 * w};
    for (std::size_t len : lengths) {
      for (int shape = 0; shape < 4; ++shape)
        expect_reads(digit_run(rng, len, shape, static_cast<int>(rng() % 3)), w, path());
    }
    // Round trips through both directions, zeros in the middle included.
    for (int i = 0; i < kDecimalShapes; ++i) {
      Z z;
      decimal_shaped(rng, w, i, z);
      expect_reads(to_decimal(z.bytes(w), path()), w, path());
    }
  }
}

}  // namespace

namespace {

// Short values in much wider numbers, where the routines size their work by
// the values: every routine against the oracle, every output byte written
// whatever the buffer held.
TEST_P(LongDecimal, ShortValuesInWideNumbersMatchOracle) {
  std::mt19937_64 rng(17);
  // Value lengths in bytes: one limb, a few, past the decimal and division
  // thresholds, and a digit run long enough for the divide-and-conquer reader.
  const std::size_t value_bytes[] = {1, 9, 250, 1001, 8 * limb::kFromDecimalChunks + 5, 4100};
  for (std::size_t w : {std::size_t{100003}, std::size_t{1} << 20}) {
    const auto width = static_cast<std::int32_t>(w);
    for (std::size_t la : value_bytes) {
      for (int shape : {1, 3, 8}) {
        Bytes a(w, 0), b(w, 0);
        const Bytes va = shaped_operand(rng, la, shape);
        const Bytes vb = shaped_operand(rng, 1 + rng() % la, shape + 1);
        std::copy(va.begin(), va.end(), a.begin());
        std::copy(vb.begin(), vb.end(), b.begin());
        Z za(a), zb(b);

        const std::string text = za.str();
        ASSERT_EQ(to_decimal(a, path()), text) << la << " bytes";
        testing::internal::CaptureStdout();
        num_print_decimal(a.data(), width, path());
        ASSERT_EQ(testing::internal::GetCapturedStdout(), text);
        expect_reads(text, w, path());

        Z zp;
        mpz_mul(zp.v, za.v, zb.v);
        Bytes x = a, product(w, 0xE7);
        num_mul(x.data(), b.data(), product.data(), width, path());
        ASSERT_EQ(product, zp.bytes(w)) << la << " bytes";
        ASSERT_EQ(x, Bytes(w, 0));

        Bytes q = a, rem(w, 0x96);
        num_divmod(q.data(), b.data(), rem.data(), width, path());
        if (mpz_sgn(zb.v) == 0) {
          ASSERT_EQ(q, Bytes(w, 0xFF));
          ASSERT_EQ(rem, a);
        } else {
          Z zq, zr;
          mpz_fdiv_qr(zq.v, zr.v, za.v, zb.v);
          ASSERT_EQ(q, zq.bytes(w)) << la << " bytes";
          ASSERT_EQ(rem, zr.bytes(w)) << la << " bytes";
        }
      }
    }
  }
}

FWCALC_ON_EACH_PATH(LongDivision);
FWCALC_ON_EACH_PATH(LongDecimal);

}  // namespace
