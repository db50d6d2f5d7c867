// The number routines against GMP, over many widths and operand shapes, and
// the buffer contracts each routine keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gmp_oracle.h"
#include "number/limbs.h"
#include "number/num.h"
#include "number/radix_fixed.h"
#include "operands.h"

namespace {

// Every width up to 72 bytes, where the routines take paths fixed to the
// width (words and partial top words of each size, one to nine words), then
// widths around the other paths' limits.
std::vector<std::size_t> widths() {
  std::vector<std::size_t> w;
  for (std::size_t i = 1; i <= 72; ++i) w.push_back(i);
  for (std::size_t i : {100, 121, 127, 128, 129, 255, 256, 257, 263, 1000, 1024, 4096, 4097})
    w.push_back(i);
  return w;
}
const std::vector<std::size_t> kWidths = widths();

int rounds_for(std::size_t width) { return width <= 64 ? 300 : width <= 1024 ? 60 : 12; }

Bytes garbage(std::mt19937_64& rng, std::size_t width) {
  Bytes g(width);
  for (auto& b : g) b = static_cast<std::uint8_t>(rng() | 1);
  return g;
}

TEST(Number, AddAndSubMatchOracle) {
  std::mt19937_64 rng(1);
  for (std::size_t w : kWidths) {
    for (int i = 0; i < rounds_for(w); ++i) {
      Bytes a = shaped_operand(rng, w, i), b = shaped_operand(rng, w, i / kShapes + rng() % 3);
      int carry_in = static_cast<int>(rng() & 1);
      Z za(a), zb(b), sum, diff;
      mpz_add(sum.v, za.v, zb.v);
      mpz_add_ui(sum.v, sum.v, static_cast<unsigned long>(carry_in));
      mpz_sub(diff.v, za.v, zb.v);

      Bytes d = a;
      const Bytes b_before = b;
      int carry = num_add(d.data(), b.data(), static_cast<std::int32_t>(w), carry_in);
      ASSERT_EQ(d, sum.bytes(w)) << "width " << w;
      ASSERT_EQ(carry, mpz_sizeinbase(sum.v, 2) > 8 * w && mpz_sgn(sum.v) ? 1 : 0) << "width " << w;
      ASSERT_EQ(b, b_before);

      d = a;
      int borrow = num_sub(d.data(), b.data(), static_cast<std::int32_t>(w));
      ASSERT_EQ(d, diff.bytes(w)) << "width " << w;
      ASSERT_EQ(borrow, mpz_sgn(diff.v) < 0 ? 1 : 0) << "width " << w;
      ASSERT_EQ(b, b_before);

      // A number added to itself is shifted left; its top bit is the carry.
      d = a;
      carry = num_add(d.data(), d.data(), static_cast<std::int32_t>(w), 0);
      Z twice;
      mpz_mul_2exp(twice.v, za.v, 1);
      ASSERT_EQ(d, twice.bytes(w));
      ASSERT_EQ(carry, a[w - 1] >> 7);
      d = a;
      ASSERT_EQ(num_sub(d.data(), d.data(), static_cast<std::int32_t>(w)), 0);
      ASSERT_EQ(d, Bytes(w, 0));
    }
  }
}

TEST(Number, MulMatchesOracleAndKeepsItsContract) {
  std::mt19937_64 rng(2);
  for (std::size_t w : kWidths) {
    for (int i = 0; i < rounds_for(w); ++i) {
      Bytes a = shaped_operand(rng, w, i), b = shaped_operand(rng, w, i / kShapes + rng() % 5);
      Z za(a), zb(b), p;
      mpz_mul(p.v, za.v, zb.v);
      Bytes x = a, product = garbage(rng, w);
      const Bytes b_before = b;
      num_mul(x.data(), b.data(), product.data(), static_cast<std::int32_t>(w));
      ASSERT_EQ(product, p.bytes(w)) << "width " << w << " round " << i;
      ASSERT_EQ(x, Bytes(w, 0)) << "the first factor is left at zero";
      ASSERT_EQ(b, b_before);
    }
  }
}

TEST(Number, DivmodMatchesOracleAndKeepsItsContract) {
  std::mt19937_64 rng(3);
  for (std::size_t w : kWidths) {
    for (int i = 0; i < 2 * rounds_for(w); ++i) {
      Bytes a = shaped_operand(rng, w, i), b = shaped_operand(rng, w, i / kShapes + rng() % 7);
      if (rng() % 4 == 0) {
        // A divisor just below the dividend: quotients of 1 and the
        // estimate-correction path of long division.
        b = a;
        for (std::size_t k = 0; k < w && k < 3; ++k) b[k] = static_cast<std::uint8_t>(rng());
      }
      Z za(a), zb(b), q, r;
      Bytes x = a, rem = garbage(rng, w);
      const Bytes b_before = b;
      num_divmod(x.data(), b.data(), rem.data(), static_cast<std::int32_t>(w));
      if (mpz_sgn(zb.v) == 0) {
        ASSERT_EQ(x, Bytes(w, 0xFF)) << "width " << w;
        ASSERT_EQ(rem, a);
      } else {
        mpz_fdiv_qr(q.v, r.v, za.v, zb.v);
        ASSERT_EQ(x, q.bytes(w)) << "width " << w << " round " << i;
        ASSERT_EQ(rem, r.bytes(w)) << "width " << w << " round " << i;
      }
      ASSERT_EQ(b, b_before);
    }
  }
}

// The divisions of the small widths by divisor length: every length of 1 to
// 10 limbs at widths on both sides of the small widths' paths (arrays of a
// fixed size up to 8 limbs, 64 bytes; stack scratch up to 32 limbs, 256
// bytes), with divisors of each kind that steers the
// steps: top bit set (no shift) or a lone low bit at the top (a shift of
// 63), B^k / 2 + 1 (quotient digits that need the second correction),
// all ones; and dividends that are random, all ones, just below and above
// a multiple of the divisor, below the divisor, zero, or b B^k - 1.
TEST(Number, DivmodByEachDivisorLengthMatchesOracle) {
  std::mt19937_64 rng(9);
  auto limbs_of = [&](std::size_t bytes, std::uint64_t top, bool random_low) {
    Bytes b(bytes, 0);
    for (std::size_t k = 0; k + 8 < bytes; ++k)
      b[k] = random_low ? static_cast<std::uint8_t>(rng()) : 0;
    for (std::size_t k = 0; k < 8 && bytes - 8 + k < bytes; ++k)
      b[bytes - 8 + k] = static_cast<std::uint8_t>(top >> (8 * k));
    return b;
  };
  for (std::size_t w :
       {16, 17, 24, 31, 32, 33, 40, 48, 56, 63, 64, 65, 72, 80, 96, 128, 200, 255, 256, 257, 264}) {
    for (std::size_t dn = 1; dn <= 10 && 8 * dn <= w; ++dn) {
      const std::size_t db = 8 * dn;
      std::vector<Bytes> divisors = {
          limbs_of(db, rng(), true),
          limbs_of(db, rng() | (std::uint64_t{1} << 63), true),
          limbs_of(db, std::uint64_t{1}, true),
          limbs_of(db, std::uint64_t{1} << 63, false),
          limbs_of(db, ~std::uint64_t{0}, false),
      };
      divisors[3][0] |= 1;  // B^k / 2 + 1
      for (Bytes& d : divisors) {
        if (d.back() == 0xFF) std::fill(d.begin(), d.end(), 0xFF);
        d.resize(w, 0);
      }
      divisors.push_back(Bytes(w, 0));
      for (const Bytes& b : divisors) {
        Z zb(b);
        for (int shape = 0; shape < 7; ++shape) {
          Bytes a(w);
          for (auto& c : a) c = static_cast<std::uint8_t>(rng());
          if (shape == 1) std::fill(a.begin(), a.end(), 0xFF);
          if ((shape == 2 || shape == 3) && mpz_sgn(zb.v) != 0) {
            // q b - 1 and q b + 1 for a random q that keeps them in the width.
            Z za(a), q, m;
            mpz_fdiv_q(q.v, za.v, zb.v);
            mpz_mul(m.v, q.v, zb.v);
            if (shape == 2 && mpz_sgn(m.v) > 0) mpz_sub_ui(m.v, m.v, 1);
            if (shape == 3) mpz_add_ui(m.v, m.v, 1);
            a = m.bytes(w);
          }
          if (shape == 4) {
            a = b;
            if (db > 1) a[db - 1] = static_cast<std::uint8_t>(a[db - 1] >> 1);
          }
          if (shape == 5) std::fill(a.begin(), a.end(), 0);
          if (shape == 6 && w > db && mpz_sgn(zb.v) != 0) {
            // b B^k - 1: windows whose top two limbs equal the divisor's,
            // quotient digits of B - 1.
            Z m;
            mpz_mul_2exp(m.v, zb.v, 8 * (w - db));
            mpz_sub_ui(m.v, m.v, 1);
            a = m.bytes(w);
          }
          Z za(a), q, r;
          Bytes x = a, rem = garbage(rng, w);
          const Bytes b_before = b;
          num_divmod(x.data(), b.data(), rem.data(), static_cast<std::int32_t>(w));
          if (mpz_sgn(zb.v) == 0) {
            ASSERT_EQ(x, Bytes(w, 0xFF)) << "width " << w;
            ASSERT_EQ(rem, a) << "width " << w;
          } else {
            mpz_fdiv_qr(q.v, r.v, za.v, zb.v);
            ASSERT_EQ(x, q.bytes(w))
                << "width " << w << " divisor limbs " << dn << " shape " << shape;
            ASSERT_EQ(rem, r.bytes(w))
                << "width " << w << " divisor limbs " << dn << " shape " << shape;
          }
          ASSERT_EQ(b, b_before);
        }
      }
    }
  }
}

TEST(Number, DecimalRoundTripMatchesOracle) {
  std::mt19937_64 rng(4);
  for (std::size_t w : kWidths) {
    for (int i = 0; i < rounds_for(w); ++i) {
      Bytes a = shaped_operand(rng, w, i);
      Z za(a);
      std::string text(num_decimal_capacity(static_cast<std::int32_t>(w)), '?');
      std::size_t len = num_to_decimal(a.data(), static_cast<std::int32_t>(w), text.data());
      text.resize(len);
      ASSERT_EQ(text, za.str()) << "width " << w;

      Bytes back = garbage(rng, w);
      std::string line = text + "+1";
      const char* end = num_from_decimal(line.c_str(), back.data(), static_cast<std::int32_t>(w));
      ASSERT_EQ(end, line.c_str() + len);
      ASSERT_EQ(back, a);
    }
  }
}

// Values for the short writers: the operand shapes, then 10^(19j) - 1,
// 10^(19j) and 10^(19j) + 1 for every j the width holds (the places where
// a chunk's fraction is closest to 0 or 1), and all ones.
std::vector<Bytes> decimal_values(std::mt19937_64& rng, std::size_t width) {
  std::vector<Bytes> values;
  for (int i = 0; i < 4 * kShapes; ++i) values.push_back(shaped_operand(rng, width, i));
  Z bound;
  mpz_ui_pow_ui(bound.v, 2, 8 * width);
  for (unsigned long j = 1;; ++j) {
    Z p;
    mpz_ui_pow_ui(p.v, 10, 19 * j);
    if (mpz_cmp(p.v, bound.v) >= 0) break;
    for (long d : {-1, 0, 1}) {
      Z z;
      if (d < 0)
        mpz_sub_ui(z.v, p.v, 1);
      else
        mpz_add_ui(z.v, p.v, static_cast<unsigned long>(d));
      values.push_back(z.bytes(width));
    }
  }
  values.push_back(Bytes(width, 0xFF));
  return values;
}

TEST(Number, DecimalChunksMatchOracleByFractionsAndDivision) {
  // Every limb count the short writers take, each value's chunks against
  // GMP's digits padded to whole chunks: by fractions (with the row
  // kernels where the processor has them), by division, and as chosen.
  std::mt19937_64 rng(21);
  for (std::size_t n = 1; n <= limb::kToDecimalLimbs; ++n) {
    for (const Bytes& a : decimal_values(rng, 8 * n)) {
      std::vector<limb::limb_t> x(n);
      limb::load_low(x.data(), n, a.data(), a.size());
      const std::size_t used = limb::normalized(x.data(), n);
      if (used == 0) continue;
      const std::vector<limb::limb_t> kept = x;
      const std::size_t c = limb::fraction_chunk_count(x.data(), used);
      std::string want = Z(a).str();
      ASSERT_LE(want.size(), 19 * c);
      ASSERT_GT(want.size() + 38, 19 * c) << "more than one zero chunk";
      want.insert(0, 19 * c - want.size(), '0');
      for (int method = 0; method < 3; ++method) {
        x = kept;
        std::vector<limb::limb_t> chunk(c + 1, 0xDEAD);
        const std::size_t got_count =
            method == 0   ? limb::fraction_chunks(x.data(), used, chunk.data())
            : method == 1 ? limb::decimal_chunks_by_division(x.data(), used, chunk.data())
                          : limb::decimal_chunks(x.data(), used, chunk.data());
        ASSERT_EQ(got_count, c);
        ASSERT_EQ(chunk[c], 0xDEADu) << "wrote past the chunks";
        std::string got;
        for (std::size_t i = 0; i < c; ++i) {
          char text[24];
          std::snprintf(text, sizeof text, "%019llu", static_cast<unsigned long long>(chunk[i]));
          got += text;
        }
        ASSERT_EQ(got, want) << "limbs " << used << " method " << method;
        if (method == 0) {
          ASSERT_EQ(x, kept) << "fractions leave x as it was";
        }
      }
    }
  }
}

TEST(Number, ShortWritingMatchesOracleAtEveryWidth) {
  // Every byte width of the short writers and a little past the splits'
  // threshold, with the powers of ten around each chunk.
  std::mt19937_64 rng(22);
  for (std::size_t w = 1; w <= 8 * (limb::kToDecimalLimbs + 2) + 1; ++w) {
    const auto width = static_cast<std::int32_t>(w);
    for (const Bytes& a : decimal_values(rng, w)) {
      std::string text(num_decimal_capacity(width), '?');
      text.resize(num_to_decimal(a.data(), width, text.data()));
      ASSERT_EQ(text, Z(a).str()) << "width " << w;
    }
  }
}

// Every value of one and two bytes: width 1 formats from a table of its own.
TEST(Number, EverySmallValuePrints) {
  for (std::int32_t w : {1, 2}) {
    for (unsigned v = 0; v < (1u << (8 * w)); ++v) {
      const Bytes a = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
      std::string text(num_decimal_capacity(w), '?');
      text.resize(num_to_decimal(a.data(), w, text.data()));
      ASSERT_EQ(text, std::to_string(v)) << "width " << w;
    }
  }
}

TEST(Number, OverlongLiteralsWrap) {
  std::mt19937_64 rng(5);
  for (std::size_t w : kWidths) {
    for (int i = 0; i < 6; ++i) {
      // Longer than the width holds, with leading zeros now and then.
      std::string digits(rng() % 2 ? 3 : 0, '0');
      std::size_t n = 1 + rng() % (7 * w + 40);
      for (std::size_t k = 0; k < n; ++k)
        digits += static_cast<char>('0' + (i == 0 ? 9 : rng() % 10));
      Z z;
      mpz_set_str(z.v, digits.c_str(), 10);
      Bytes out = garbage(rng, w);
      std::string line = digits + "\n";
      const char* end = num_from_decimal(line.c_str(), out.data(), static_cast<std::int32_t>(w));
      ASSERT_EQ(*end, '\n');
      ASSERT_EQ(out, z.bytes(w)) << "width " << w << " digits " << n;
    }
  }
}

TEST(Number, ReadingStopsAtTheFirstNonDigit) {
  struct Case {
    const char* text;
    std::size_t consumed;
    unsigned value;
  };
  const Case cases[] = {{"0", 1, 0},     {"000", 3, 0},  {"00012", 5, 12}, {"255", 3, 255},
                        {"256", 3, 0},   {"300", 3, 44}, {"12/3", 2, 12},  {"12:3", 2, 12},
                        {"7\xB9", 1, 7}, {" 1", 0, 0},   {"\xB1", 0, 0},   {"", 0, 0},
                        {"9)", 1, 9},    {"4\n", 1, 4}};
  for (const Case& c : cases) {
    std::uint8_t out = 0xAA;
    const char* end = num_from_decimal(c.text, &out, 1);
    EXPECT_EQ(end, c.text + c.consumed) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
  // Width 8: 10^20 mod 2^64, the cursor on the "+".
  const char* text = "100000000000000000000+1";
  Bytes out(8, 0x55);
  EXPECT_EQ(num_from_decimal(text, out.data(), 8), text + 21);
  Z z;
  mpz_set_str(z.v, "7766279631452241920", 10);
  EXPECT_EQ(out, z.bytes(8));
}

TEST(Number, RoutinesWriteOnlyTheirWidth) {
  // Each number sits between guard bytes, at an offset that varies its
  // alignment; the small widths' word and piece stores must stay inside.
  std::mt19937_64 rng(6);
  for (std::size_t w : kWidths) {
    if (w > 1024) continue;
    for (int i = 0; i < 2 * kShapes; ++i) {
      constexpr std::size_t kGuard = 9;
      const std::size_t off = kGuard + rng() % 8;
      auto guarded = [&](const Bytes& x) {
        Bytes g(off + w + kGuard, 0xC3);
        std::copy(x.begin(), x.end(), g.begin() + static_cast<std::ptrdiff_t>(off));
        return g;
      };
      auto guards_intact = [&](const Bytes& g) {
        for (std::size_t k = 0; k < g.size(); ++k)
          if ((k < off || k >= off + w) && g[k] != 0xC3) return false;
        return true;
      };
      const auto width = static_cast<std::int32_t>(w);
      Bytes a = guarded(shaped_operand(rng, w, i)), b = guarded(shaped_operand(rng, w, i / 2));
      Bytes c = guarded(Bytes(w, 0x5A));
      num_add(a.data() + off, b.data() + off, width, i & 1);
      num_sub(b.data() + off, a.data() + off, width);
      num_divmod(a.data() + off, b.data() + off, c.data() + off, width);
      num_mul(c.data() + off, b.data() + off, a.data() + off, width);
      const std::string digits(i % 3 == 0 ? 3 * w + 5 : w, '9');
      num_from_decimal(digits.c_str(), b.data() + off, width);
      ASSERT_TRUE(guards_intact(a) && guards_intact(b) && guards_intact(c)) << "width " << w;
    }
  }
}

TEST(Number, PrintWritesOnlyTheDigits) {
  Bytes n(8, 0xFF);
  testing::internal::CaptureStdout();
  num_print_decimal(n.data(), 8);
  Bytes zero(3, 0);
  num_print_decimal(zero.data(), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "184467440737095516150");
  EXPECT_EQ(n, Bytes(8, 0xFF));
}

}  // namespace
