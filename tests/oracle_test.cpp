// The plain big integer that stands in for GMP in the Windows build, checked
// against GMP here, on the same operand shapes and widths the number tests
// use, so that under Wine it can be trusted as an oracle.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "naive_bignum.h"
#include "operands.h"

namespace {

const std::size_t kWidths[] = {1, 2, 3, 7, 8, 9, 16, 17, 33, 255, 257, 1000, 4097};

struct Gmp {
  Gmp() { mpz_init(v); }
  ~Gmp() { mpz_clear(v); }
  Gmp(const Gmp&) = delete;
  Gmp& operator=(const Gmp&) = delete;
  mpz_t v;
};

std::string gmp_str(const mpz_t v) {
  std::string s(mpz_sizeinbase(v, 10) + 2, '\0');
  mpz_get_str(s.data(), 10, v);
  s.resize(std::strlen(s.c_str()));
  return s;
}

naive::Int from(const Bytes& b) { return naive::from_bytes(b.data(), b.size()); }

// A value from one or two shaped operands, sometimes negative, sometimes
// twice as wide as the width (a full product or a shifted number).
struct Pair {
  naive::Int n;
  Gmp g;
};

void make(std::mt19937_64& rng, std::size_t w, int shape, Pair& out) {
  Bytes b = shaped_operand(rng, w, shape);
  if (rng() % 4 == 0) {
    Bytes hi = shaped_operand(rng, w, shape + 1);
    b.insert(b.end(), hi.begin(), hi.end());
  }
  out.n = from(b);
  mpz_import(out.g.v, b.size(), -1, 1, 0, 0, b.data());
  if (rng() % 3 == 0) {
    out.n = naive::neg(out.n);
    mpz_neg(out.g.v, out.g.v);
  }
}

TEST(NaiveOracle, AgreesWithGmp) {
  std::mt19937_64 rng(11);
  for (std::size_t w : kWidths) {
    const int rounds = w <= 64 ? 200 : 20;
    for (int i = 0; i < rounds; ++i) {
      Pair a, b;
      make(rng, w, i, a);
      make(rng, w, i / kShapes + static_cast<int>(rng() % 5), b);
      const std::string ctx = "width " + std::to_string(w) + " round " + std::to_string(i);
      ASSERT_EQ(naive::to_decimal(a.n), gmp_str(a.g.v)) << ctx;
      ASSERT_EQ(naive::sign(a.n), mpz_sgn(a.g.v)) << ctx;
      ASSERT_EQ(naive::bit_length(a.n), mpz_sgn(a.g.v) ? mpz_sizeinbase(a.g.v, 2) : 0) << ctx;

      naive::Int back;
      ASSERT_TRUE(naive::from_decimal(gmp_str(a.g.v), back)) << ctx;
      ASSERT_EQ(naive::to_decimal(back), gmp_str(a.g.v)) << ctx;

      Gmp r, q;
      mpz_add(r.v, a.g.v, b.g.v);
      ASSERT_EQ(naive::to_decimal(naive::add(a.n, b.n)), gmp_str(r.v)) << ctx;
      mpz_sub(r.v, a.g.v, b.g.v);
      ASSERT_EQ(naive::to_decimal(naive::sub(a.n, b.n)), gmp_str(r.v)) << ctx;
      mpz_mul(r.v, a.g.v, b.g.v);
      ASSERT_EQ(naive::to_decimal(naive::mul(a.n, b.n)), gmp_str(r.v)) << ctx;

      const std::uint64_t bits = rng() % (16 * w + 40);
      mpz_mul_2exp(r.v, a.g.v, bits);
      ASSERT_EQ(naive::to_decimal(naive::shl(a.n, bits)), gmp_str(r.v)) << ctx;
      mpz_fdiv_r_2exp(r.v, a.g.v, bits);
      ASSERT_EQ(naive::to_decimal(naive::mod_pow2(a.n, bits)), gmp_str(r.v)) << ctx;

      // Division is only ever asked of non-negative numbers.
      naive::Int x = naive::make(a.n.mag, false), y = naive::make(b.n.mag, false);
      if (naive::sign(y) != 0) {
        Gmp gx, gy;
        mpz_abs(gx.v, a.g.v);
        mpz_abs(gy.v, b.g.v);
        mpz_fdiv_qr(q.v, r.v, gx.v, gy.v);
        naive::Int nq, nr;
        naive::divmod(x, y, nq, nr);
        ASSERT_EQ(naive::to_decimal(nq), gmp_str(q.v)) << ctx;
        ASSERT_EQ(naive::to_decimal(nr), gmp_str(r.v)) << ctx;
        // A divisor just below the dividend, and the dividend times the
        // divisor plus a small remainder: the estimate-correction paths.
        naive::Int near = naive::sub(x, naive::make({1}, false));
        if (naive::sign(near) > 0) {
          naive::divmod(x, near, nq, nr);
          Gmp gn;
          mpz_sub_ui(gn.v, gx.v, 1);
          mpz_fdiv_qr(q.v, r.v, gx.v, gn.v);
          ASSERT_EQ(naive::to_decimal(nq), gmp_str(q.v)) << ctx;
          ASSERT_EQ(naive::to_decimal(nr), gmp_str(r.v)) << ctx;
        }
        naive::Int prod = naive::add(naive::mul(x, y), naive::make({7}, false));
        naive::divmod(prod, y, nq, nr);
        Gmp gp;
        mpz_mul(gp.v, gx.v, gy.v);
        mpz_add_ui(gp.v, gp.v, 7);
        mpz_fdiv_qr(q.v, r.v, gp.v, gy.v);
        ASSERT_EQ(naive::to_decimal(nq), gmp_str(q.v)) << ctx;
        ASSERT_EQ(naive::to_decimal(nr), gmp_str(r.v)) << ctx;
      }

      std::vector<std::uint8_t> bytes(mpz_sizeinbase(a.g.v, 256) + 1, 0);
      std::size_t count = 0;
      mpz_export(bytes.data(), &count, -1, 1, 0, 0, a.g.v);
      bytes.resize(count);
      ASSERT_EQ(naive::mag_bytes(a.n), bytes) << ctx;
    }
  }
}

TEST(NaiveOracle, ReadsOnlyWellFormedDecimals) {
  const char* bad[] = {"", "-", "1x", "12 ", "+5", "0x10"};
  for (const char* s : bad) {
    naive::Int v;
    EXPECT_FALSE(naive::from_decimal(s, v)) << s;
  }
  naive::Int v;
  ASSERT_TRUE(naive::from_decimal("-000", v));
  EXPECT_EQ(naive::sign(v), 0);
  EXPECT_EQ(naive::to_decimal(v), "0");
}

}  // namespace
