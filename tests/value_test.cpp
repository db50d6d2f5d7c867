// The evaluator's size-bounded numbers against the full-width routines: each
// operation must leave exactly the bytes that num_add, num_sub, num_mul,
// num_divmod and num_from_decimal leave at the whole width, and keep every
// byte above its bound zero.
#include "expr/value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "expr/eval.h"
#include "number/num.h"
#include "operands.h"

namespace {

std::size_t significant(const Bytes& x) {
  std::size_t n = x.size();
  while (n > 0 && x[n - 1] == 0) --n;
  return n;
}

// Mostly values far below the width, as in a typical line, with the shaped
// full-width operands mixed in.
Bytes operand(std::mt19937_64& rng, std::size_t width, int i) {
  if (i % 3 == 0) return shaped_operand(rng, width, i / 3);
  Bytes x(width, 0);
  const std::size_t len = 1 + rng() % std::min<std::size_t>(width, 1 + rng() % 40);
  for (std::size_t k = 0; k < len; ++k) x[k] = static_cast<std::uint8_t>(rng());
  if (rng() % 4 == 0) std::memset(x.data(), 0xFF, len);
  return x;
}

// A bound on a buffer: its size, or anything larger up to the width.
std::size_t bound(std::mt19937_64& rng, const Bytes& x) {
  const std::size_t n = significant(x);
  return rng() & 1 ? n : n + rng() % (x.size() - n + 1);
}

void expect_bounded(const Bytes& x, const Value& v, const char* what) {
  ASSERT_LE(v.used, x.size()) << what;
  for (std::size_t k = v.used; k < x.size(); ++k) ASSERT_EQ(x[k], 0) << what << " byte " << k;
}

const std::size_t kWidths[] = {1, 2, 7, 8, 9, 17, 33, 64, 100, 257, 1000, 4097, 100000};

TEST(Value, OperationsMatchTheFullWidthRoutines) {
  std::mt19937_64 rng(11);
  for (std::size_t w : kWidths) {
    const auto width = static_cast<std::int32_t>(w);
    const int rounds = w >= 100000 ? 40 : w >= 1000 ? 150 : 600;
    Bytes scratch(w);
    for (int i = 0; i < rounds; ++i) {
      const Bytes a = operand(rng, w, i), b = operand(rng, w, i + 1 + static_cast<int>(rng() % 5));
      const Bytes b_before = b;
      for (int op = 0; op < 4; ++op) {
        Bytes d = a, t = b, want = a, rem(w);
        Value vd{d.data(), bound(rng, d)};
        const Value vt{t.data(), bound(rng, t)};
        Bytes product(w);
        switch (op) {
          case 0:
            num_add(want.data(), b.data(), width, 0);
            value_add(vd, vt, w);
            break;
          case 1:
            num_sub(want.data(), b.data(), width);
            value_sub(vd, vt, w);
            break;
          case 2:
            num_mul(want.data(), b.data(), product.data(), width);
            want = product;
            value_mul(vd, vt, scratch.data(), w, num_fastest_path());
            break;
          default:
            num_divmod(want.data(), b.data(), rem.data(), width);
            value_div(vd, vt, scratch.data(), w, num_fastest_path());
            break;
        }
        ASSERT_EQ(d, want) << "width " << w << " op " << op << " round " << i;
        ASSERT_EQ(t, b_before);
        expect_bounded(d, vd, "result");
        ASSERT_EQ(value_size(vd), significant(d));
      }
    }
  }
}

TEST(Value, LiteralsMatchNumFromDecimal) {
  std::mt19937_64 rng(12);
  for (std::size_t w : kWidths) {
    const auto width = static_cast<std::int32_t>(w);
    for (int i = 0; i < 40; ++i) {
      // Runs from one digit to past what the width holds, so some wrap.
      const std::size_t len = 1 + rng() % (i % 4 == 0 ? 3 * w + 40 : 60);
      std::string s(len, '9');
      if (i % 2) {
        for (auto& c : s) c = static_cast<char>('0' + rng() % 10);
      }
      // Ended by the NUL, an operator, or a byte that differs from a digit
      // in one nibble only.
      const char* const ends[] = {"", "+1", ":", "/", "\xB5", "?", ")"};
      s += ends[i % 7];
      Bytes want(w);
      const char* end_want = num_from_decimal(s.c_str(), want.data(), width);
      // The run's end found a byte at a time, and a word at a time up to
      // just past the NUL: every length leaves a different tail of bytes.
      for (const char* limit : {static_cast<const char*>(nullptr), s.c_str() + s.size() + 1}) {
        Bytes got = operand(rng, w, i);
        Value v{got.data(), bound(rng, got)};
        const char* end_got = value_literal(s.c_str(), v, w, num_fastest_path(), limit);
        ASSERT_EQ(end_got, end_want);
        ASSERT_EQ(got, want) << "width " << w << " digits " << len;
        expect_bounded(got, v, "literal");
      }
    }
  }
}

// Lines whose values grow to the full width and shrink back, at a width of a
// million bytes, evaluated one after another on one result as the session
// does (each line told how much of the result the last one left in use), and
// each again on a result full of junk that promises nothing.
TEST(Value, LinesGrowToTheFullWidthAndBack) {
  constexpr std::int32_t kWidth = 1000000;
  const std::size_t w = kWidth;
  Bytes all_ones(w, 0xFF), top_bit(w, 0);
  top_bit[w - 1] = 0x80;
  struct Case {
    const char* line;
    int errors;
    std::string small;  // the decimal value, or empty when `full` gives the bytes
    const Bytes* full;
  };
  const Case cases[] = {
      {"0-1", 0, "", &all_ones},
      {"0-1+2", 0, "1", nullptr},
      {"(0-1)*(0-1)", 0, "1", nullptr},
      {"(0-1)*(0-1)*(0-1)+1", 0, "0", nullptr},
      {"7/0", 0, "", &all_ones},
      {"7/0/(0-1)", 0, "1", nullptr},
      {"(0-1)/(0-1)*5+3", 0, "8", nullptr},
      {"2*(0-1)-(0-3)", 0, "1", nullptr},
      {"(0-2)/2+1", 0, "", &top_bit},
      {"(0-1)*0+5", 0, "5", nullptr},
      {"5-(0-1)", 0, "6", nullptr},
      {"0-1+x", 1, "0", nullptr},       // x counts with the term buffer's 1
      {"2*(0-1)*x", 1, "2", nullptr},   // x counts with the factor buffer's 0-1
      {"(0-1)*(0-1", 1, "1", nullptr},  // unclosed: counts with the inner sum
      {"123456789*987654321", 0, "121932631112635269", nullptr},
  };
  Bytes session(w, 0);
  std::size_t used = 0;
  for (const Case& c : cases) {
    std::string line = std::string(c.line) + "\n";
    for (bool carried : {true, false}) {
      Bytes junk(w, 0xA5);
      Bytes& dest = carried ? session : junk;
      testing::internal::CaptureStdout();
      std::size_t after = carried ? used : w;
      eval_line_general(line.c_str(), dest.data(), kWidth, &after);
      const std::string messages = testing::internal::GetCapturedStdout();
      if (carried) used = after;
      EXPECT_EQ(messages.size(), c.errors * std::string("*** factor error\n").size()) << c.line;
      ASSERT_LE(after, w);
      expect_bounded(dest, Value{dest.data(), after}, c.line);
      if (c.full != nullptr) {
        EXPECT_TRUE(dest == *c.full) << c.line;
      } else {
        std::string digits(num_decimal_capacity(kWidth), '\0');
        digits.resize(num_to_decimal(dest.data(), kWidth, digits.data()));
        EXPECT_EQ(digits, c.small) << c.line;
        // A small value leaves a small bound: the next line pays for it alone.
        EXPECT_LE(after, 8u) << c.line;
      }
    }
  }
}

}  // namespace
