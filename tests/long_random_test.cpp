// Long random runs (CTest label `long`): division and decimal conversion
// at many widths between the thresholds and tens of kilobytes, against GMP.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "gmp_oracle.h"
#include "long_operands.h"
#include "number/divide.h"
#include "number/num.h"
#include "operands.h"
#include "paths.h"

namespace {

// Widths spread evenly on a log scale from 200 bytes to 64 KB.
std::size_t random_width(std::mt19937_64& rng) {
  double e = std::log(200.0) + (std::log(65536.0) - std::log(200.0)) * (rng() % 1000) / 1000.0;
  return static_cast<std::size_t>(std::exp(e)) + rng() % 8;
}

class LongRandom : public OnEachPath {};

TEST_P(LongRandom, DivisionMatchesOracle) {
  std::mt19937_64 rng(21);
  for (int i = 0; i < 400; ++i) {
    const std::size_t w = random_width(rng);
    Bytes a = shaped_operand(rng, w, static_cast<int>(rng() % kShapes));
    Bytes b = shaped_operand(rng, w, static_cast<int>(rng() % kShapes));
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(1 + rng() % w), b.end(), 0);
    Z za(a), zb(b), zq, zr;
    Bytes x = a, rem(w, 0x77);
    num_divmod(x.data(), b.data(), rem.data(), static_cast<std::int32_t>(w), path());
    if (mpz_sgn(zb.v) == 0) continue;
    mpz_fdiv_qr(zq.v, zr.v, za.v, zb.v);
    ASSERT_EQ(x, zq.bytes(w)) << "width " << w << " round " << i;
    ASSERT_EQ(rem, zr.bytes(w)) << "width " << w << " round " << i;
  }
}

TEST_P(LongRandom, DivisionByReciprocalMatchesOracle) {
  // Widths where num_divmod divides through the divisor's reciprocal.
  std::mt19937_64 rng(23);
  for (int i = 0; i < 8; ++i) {
    const std::size_t w = 8 * 2 * limb::newton_limbs(path()) + 8 * (rng() % 1000) + rng() % 8;
    Bytes a = shaped_operand(rng, w, i % 2 == 0 ? 8 : static_cast<int>(rng() % kShapes));
    Bytes b = shaped_operand(rng, w, i % 3 == 0 ? 1 : 8);
    // Divisors of half to two-thirds of the width: quotients as long.
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(w / 2 + rng() % (w / 6)), b.end(), 0);
    Z za(a), zb(b), zq, zr;
    Bytes x = a, rem(w, 0x77);
    num_divmod(x.data(), b.data(), rem.data(), static_cast<std::int32_t>(w), path());
    mpz_fdiv_qr(zq.v, zr.v, za.v, zb.v);
    ASSERT_EQ(x, zq.bytes(w)) << "width " << w << " round " << i;
    ASSERT_EQ(rem, zr.bytes(w)) << "width " << w << " round " << i;
  }
}

TEST_P(LongRandom, DecimalMatchesOracle) {
  std::mt19937_64 rng(22);
  for (int i = 0; i < 300; ++i) {
    const std::size_t w = random_width(rng);
    const auto width = static_cast<std::int32_t>(w);
    Z z;
    if (rng() & 1) {
      decimal_shaped(rng, w, static_cast<int>(rng() % kDecimalShapes), z);
    } else {
      Z r(shaped_operand(rng, w, static_cast<int>(rng() % kShapes)));
      mpz_set(z.v, r.v);
    }
    Bytes a = z.bytes(w);
    std::string text(num_decimal_capacity(width), '?');
    text.resize(num_to_decimal(a.data(), width, text.data(), path()));
    ASSERT_EQ(text, Z(a).str()) << "width " << w << " round " << i;

    // A run of any length up to the longest line, and the round trip.
    std::string digits = digit_run(rng, 1 + rng() % (10 * w + 99), static_cast<int>(rng() % 4),
                                   static_cast<int>(rng() % 3));
    for (const std::string& run : {digits, text}) {
      Z v;
      mpz_set_str(v.v, run.c_str(), 10);
      Bytes out(w, 0x11);
      const std::string line = run + " ";
      const char* end = num_from_decimal(line.c_str(), out.data(), width, path());
      ASSERT_EQ(end, line.c_str() + run.size());
      ASSERT_EQ(out, v.bytes(w)) << "width " << w << " round " << i << " digits " << run.size();
    }
  }
}

FWCALC_ON_EACH_PATH(LongRandom);

}  // namespace
