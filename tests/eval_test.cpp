// The evaluator on whole lines: results, the number of factor errors, the
// values bad factors count with, and the cursor each level returns.
#include "expr/eval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "number/num.h"

namespace {

struct Outcome {
  std::string messages;
  std::string value;
};

Outcome evaluate(const std::string& text, std::int32_t width) {
  std::string line = text + "\n";
  std::vector<std::uint8_t> result(static_cast<std::size_t>(width), 0xA5);
  testing::internal::CaptureStdout();
  eval_sum(line.c_str(), result.data(), width);
  Outcome o;
  o.messages = testing::internal::GetCapturedStdout();
  std::string digits(num_decimal_capacity(width), '\0');
  digits.resize(num_to_decimal(result.data(), width, digits.data()));
  o.value = digits;
  return o;
}

std::string errors(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "*** factor error\n";
  return s;
}

struct Case {
  std::int32_t width;
  std::string line;
  int messages;
  std::string value;
};

TEST(Eval, LinesGiveTheirValuesAndMessages) {
  const std::string twenty_open(20, '('), twenty_close(20, ')');
  const Case cases[] = {
      {1, "1+2", 0, "3"},
      {1, "2+3*4", 0, "14"},
      {1, "(2+3)*4", 0, "20"},
      {1, "7-2-1", 0, "4"},
      {1, "100/10/5", 0, "2"},
      {1, "10/3*3", 0, "9"},
      {1, " ( 1 + 2 ) * 3 ", 0, "9"},
      {1, "9*9*9", 0, "217"},
      {1, "256", 0, "0"},
      {1, "7/0", 0, "255"},
      {2, "0-1", 0, "65535"},
      {8, "18446744073709551615+2", 0, "1"},
      {1, "-5", 0, "251"},
      {2, "-5", 0, "65531"},
      {1, "+5", 0, "5"},
      {1, "- 5", 0, "251"},
      {1, "(-3)", 0, "253"},
      {1, "-(2+3)", 0, "251"},
      {1, "--5", 1, "251"},
      {1, "2*-3", 1, "253"},
      {1, "1 2", 0, "1"},
      {1, "12)", 0, "12"},
      {1, "2(3)", 0, "2"},
      {1, "", 1, "0"},
      {1, "x", 1, "0"},
      {1, "x+1", 1, "0"},
      {1, "\t1", 1, "0"},
      {1, "1+x", 1, "1"},
      {1, "1+2+x", 1, "5"},
      {1, "1+2*3+x", 1, "13"},
      {1, "2*x", 1, "0"},
      {1, "2*3*x", 1, "18"},
      {1, "6/x", 1, "255"},
      {1, "1+", 1, "1"},
      {1, "1/", 1, "255"},
      {1, "-", 1, "0"},
      {1, "1++2", 1, "3"},
      {1, "2**3", 1, "0"},
      {1, "(1+2", 1, "3"},
      {1, "3*(4", 1, "12"},
      {1, "()", 1, "0"},
      {1, "(", 2, "0"},
      {1, "(x)", 2, "0"},
      {1, "1+2+(x)", 2, "3"},
      {1, "(1 2)", 1, "1"},
      {1, "8/(2*", 2, "255"},
      {1, "((x", 3, "0"},
      {1, twenty_open + "1" + twenty_close, 0, "1"},
      // A new term starts with a fresh factor buffer, a new sum with a
      // fresh term buffer, whatever earlier terms and levels left behind.
      {1, "2*3+4*x", 1, "6"},
      {1, "(2*3)*x", 1, "0"},
      {1, "2*(3)*x", 1, "18"},
      {1, "5+(1+4)+x", 1, "15"},
      {1, "(1+4)+(2+x)", 2, "7"},
      {1, "2*(3*4)+5*x", 1, "24"},
      {3, "(((1+2)*(3+4))-(10/3))/2", 0, "9"},
      {16, "340282366920938463463374607431768211455*340282366920938463463374607431768211455", 0,
       "1"},
      {9, "0-1", 0, "4722366482869645213695"},
  };
  for (const Case& c : cases) {
    Outcome o = evaluate(c.line, c.width);
    EXPECT_EQ(o.messages, errors(c.messages))
        << "width " << c.width << " line \"" << c.line << "\"";
    EXPECT_EQ(o.value, c.value) << "width " << c.width << " line \"" << c.line << "\"";
  }
}

TEST(Eval, RoutinesReturnWhereTheyStopped) {
  std::uint8_t d = 0;
  const char* line = "  1 + 2 ) rest";
  testing::internal::CaptureStdout();
  EXPECT_EQ(eval_sum(line, &d, 1), line + 8);  // on the ")"
  EXPECT_EQ(d, 3);
  d = 7;
  const char* term = "2 * 3 + 1";
  EXPECT_EQ(eval_term(term, &d, 1), term + 6);  // on the "+"
  EXPECT_EQ(d, 6);
  d = 7;
  const char* bad = "  x";
  EXPECT_EQ(eval_term(bad, &d, 1), bad + 2);  // not cleared: a bad factor keeps 7
  EXPECT_EQ(d, 7);
  const char* paren = " (4)*2";
  EXPECT_EQ(eval_factor(paren, &d, 1), paren + 4);  // just past the ")"
  EXPECT_EQ(d, 4);
  const char* open = "(4 x";
  EXPECT_EQ(eval_factor(open, &d, 1), open + 3);  // on the offending byte
  const char* blanks = "   \t";
  EXPECT_EQ(skip_blanks(blanks), blanks + 3);  // only the space is a blank
  EXPECT_EQ(testing::internal::GetCapturedStdout(), errors(2));
}

TEST(Eval, DeepNestingNeedsNoMachineStack) {
  const std::size_t depth = 300000;
  std::string line(depth, '(');
  line += "1+2";
  line += std::string(depth, ')');
  EXPECT_EQ(evaluate(line, 8).value, "3");
  // Every level holding all three scratch numbers, at a width beyond the
  // in-object pool.
  std::string ops;
  for (int i = 0; i < 20000; ++i) ops += "1+2*(";
  ops += "1";
  ops += std::string(20000, ')');
  Outcome o = evaluate(ops, 300);
  EXPECT_EQ(o.messages, "");
  // Each level is 1 + 2 * inner, so the value is 2^20001 - 1 mod 2^2400.
  std::vector<std::uint8_t> ones(300, 0xFF);
  std::string digits(num_decimal_capacity(300), '\0');
  digits.resize(num_to_decimal(ones.data(), 300, digits.data()));
  EXPECT_EQ(o.value, digits);
}

}  // namespace
