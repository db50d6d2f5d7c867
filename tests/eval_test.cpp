// The evaluator on whole lines: results, the number of factor errors, the
// values bad factors count with, and the cursor each level returns; and the
// quick path against the general evaluator on both sides of its limits.
#include "expr/eval.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "expr/quick_path.h"
#include "gmp_oracle.h"
#include "number/num.h"
#include "paths.h"

namespace {

struct Outcome {
  std::string messages;
  std::string value;
};

std::string decimal(const std::uint8_t* number, std::int32_t width) {
  std::string digits(num_decimal_capacity(width), '\0');
  digits.resize(num_to_decimal(number, width, digits.data()));
  return digits;
}

// Runs `evaluate_into` on a result buffer of junk and returns what it wrote
// to standard output and the value it left there.
template <class F>
Outcome outcome_of(std::int32_t width, F evaluate_into) {
  std::vector<std::uint8_t> result(static_cast<std::size_t>(width), 0xA5);
  testing::internal::CaptureStdout();
  evaluate_into(result.data());
  Outcome o;
  o.messages = testing::internal::GetCapturedStdout();
  o.value = decimal(result.data(), width);
  return o;
}

// A line as the session holds it: its line feed, its NUL, and padding on
// both sides that holds digits and parentheses, which must not change
// anything.
struct PaddedLine {
  explicit PaddedLine(const std::string& text)
      : buffer(std::string(kLinePadding, '9') + text + "\n" + '\0' +
               std::string(kLinePadding, '(')),
        length(text.size() + 1) {}
  const char* line() const { return buffer.data() + kLinePadding; }
  std::string buffer;
  std::size_t length;
};

// The value and messages of eval_sum on a line.
Outcome sum_outcome(const std::string& text, std::int32_t width) {
  std::string line = text + "\n";
  return outcome_of(width, [&](std::uint8_t* dest) { eval_sum(line.c_str(), dest, width); });
}

// What eval_line hands its output: the messages, and how far they had got
// each time it was told to settle.
class RecordingOutput final : public EvalOutput {
 public:
  void message(const char* text, std::size_t length) override { messages.append(text, length); }
  void settle() override { settled_at.push_back(messages.size()); }
  std::string messages;
  std::vector<std::size_t> settled_at;
};

// The value and messages of a line evaluated as the session does: eval_line
// on the padded line, which must write nothing to standard output itself.
Outcome session_outcome(const std::string& text, std::int32_t width) {
  const PaddedLine padded(text);
  RecordingOutput out;
  Outcome o = outcome_of(width, [&](std::uint8_t* dest) {
    std::size_t used = static_cast<std::size_t>(width);  // junk: nothing known
    eval_line(padded.line(), padded.length, true, dest, width, &used, out);
  });
  EXPECT_EQ(o.messages, "") << text;
  o.messages = out.messages;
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
  const std::string nines16(16, '9'), nines32(32, '9');
  std::string deep31, deep33;
  for (int i = 0; i < 31; ++i) deep31 += "1+(";
  deep33 = deep31;
  deep33 += "1+(1+(";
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
      // The quick path's limits: literals of 16 and 32 digits, nesting on
      // both sides of its depth, wrapping at the widths of one to eight words.
      // 10^16 - 1 and 10^32 - 1 modulo 2^8 and 2^64.
      {1, nines16, 0, "255"},
      {8, nines16, 0, "9999999999999999"},
      {8, nines32, 0, "9632337040368467967"},
      {8, "0" + nines16 + "+0000000000000000000000000000000001", 0, "10000000000000000"},
      {8, deep31 + "1" + std::string(31, ')'), 0, "32"},
      {8, deep33 + "1" + std::string(33, ')'), 0, "34"},
      {8, deep33 + "x" + std::string(33, ')'), 34, "33"},  // x, then every level unclosed
      {8, deep31 + "1", 31, "32"},
      {2, "7/0", 0, "65535"},
      {8, "7/(3-3)+1", 0, "0"},
      {7, "0-1", 0, "72057594037927935"},
      {8, "  -  5 *  2", 0, "18446744073709551606"},
      {8, "1 2", 0, "1"},
      {16, "0-1", 0, "340282366920938463463374607431768211455"},
      {16, "340282366920938463463374607431768211455*340282366920938463463374607431768211455+7", 0,
       "8"},
      {16, "100000000000000000000000000000000000000*10", 0,
       "319435266158123073073250785136463577088"},
      {9, "4722366482869645213696/0", 0, "4722366482869645213695"},
      {12, "(79228162514264337593543950335+2)/3", 0, "0"},
      {32, "0-1", 0,
       "115792089237316195423570985008687907853269984665640564039457584007913129639935"},
      {24, "(0-1)/(0-2)*7-1", 0, "6"},
      {20, "730750818665451459101842416358141509827966271488*2+5", 0, "5"},
      {8, "2)+3", 0, "2"},
  };
  // Each line both as eval_sum gets it and as the session gives it.
  for (const Case& c : cases) {
    for (const Outcome& o : {sum_outcome(c.line, c.width), session_outcome(c.line, c.width)}) {
      EXPECT_EQ(o.messages, errors(c.messages))
          << "width " << c.width << " line \"" << c.line << "\"";
      EXPECT_EQ(o.value, c.value) << "width " << c.width << " line \"" << c.line << "\"";
    }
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
  EXPECT_EQ(sum_outcome(line, 8).value, "3");
  // Every level holding all three scratch numbers, at a width beyond the
  // in-object pool.
  std::string ops;
  for (int i = 0; i < 20000; ++i) ops += "1+2*(";
  ops += "1";
  ops += std::string(20000, ')');
  Outcome o = sum_outcome(ops, 300);
  EXPECT_EQ(o.messages, "");
  // Each level is 1 + 2 * inner, so the value is 2^20001 - 1 mod 2^2400.
  const std::vector<std::uint8_t> ones(300, 0xFF);
  EXPECT_EQ(o.value, decimal(ones.data(), 300));
}

// Random well-formed lines for the quick path's widths: literals of lengths
// on both sides of every step of the block reader (16 and 32 digits) and of
// a word and two, blanks anywhere, leading signs, nesting.
std::string random_literal(std::mt19937_64& rng) {
  static const int kLengths[] = {1,  2,  7,  8,  9,  14, 15, 16, 17,  18,  19,  20,  21,
                                 30, 31, 32, 33, 34, 63, 64, 65, 100, 154, 155, 156, 200};
  const int n = kLengths[rng() % std::size(kLengths)];
  std::string s;
  const int kind = static_cast<int>(rng() % 4);  // runs of nines, of zeros, or mixed
  for (int i = 0; i < n; ++i) {
    s += kind == 0 ? '9' : kind == 1 && i > 0 ? '0' : static_cast<char>('0' + rng() % 10);
  }
  return s;
}

std::string random_sum(std::mt19937_64& rng, int depth) {
  auto blanks = [&] { return std::string(rng() % 4 == 0 ? rng() % 3 : 0, ' '); };
  std::string s = blanks();
  if (rng() % 8 == 0) s += rng() % 2 ? '-' : '+';
  const int factors = 1 + static_cast<int>(rng() % 5);
  for (int k = 0; k < factors; ++k) {
    if (k > 0) {
      s += blanks();
      s += "+-*/"[rng() % 4];
    }
    s += blanks();
    if (depth < 6 && rng() % 5 == 0) {
      s += '(';
      s += random_sum(rng, depth + 1);
      s += blanks();
      s += ')';
    } else {
      s += random_literal(rng);
    }
  }
  return s;
}

// Checks the quick path against the general evaluator on a well-formed
// line: the same value and cursor, padded and unpadded, when it takes the
// line (`takes`, and unpadded only up to kQuickMaxCopied bytes); nullptr and
// nothing written when it declines.
void expect_quick_path_agrees(const std::string& text, std::int32_t width, bool takes) {
  const std::string where = "width " + std::to_string(width) + " line \"" + text + "\"";
  const PaddedLine padded(text);
  const char* general_after = nullptr;
  const Outcome general = outcome_of(width, [&](std::uint8_t* dest) {
    std::size_t used = static_cast<std::size_t>(width);
    general_after = eval_line_general(padded.line(), dest, width, &used);
  });
  ASSERT_EQ(general.messages, "") << where;
  const std::string plain = text + "\n";
  for (const char* line : {padded.line(), plain.c_str()}) {
    std::vector<std::uint8_t> dest(static_cast<std::size_t>(width), 0xA5);
    const bool is_padded = line == padded.line();
    const char* after = quick_sum(line, padded.length, is_padded, width, dest.data());
    const bool took = after != nullptr;
    ASSERT_EQ(took, takes && (is_padded || padded.length + 1 <= kQuickMaxCopied))
        << where << (is_padded ? " padded" : " unpadded");
    if (!took) {
      EXPECT_EQ(dest, std::vector<std::uint8_t>(dest.size(), 0xA5)) << where;
      continue;
    }
    EXPECT_EQ(decimal(dest.data(), width), general.value) << where;
    EXPECT_EQ(after - line, general_after - padded.line()) << where;
  }
}

TEST(EvalLine, SettlesItsOutputBeforeTakingHeapMemory) {
  // A failed allocation ends the process with its own message, so whatever
  // the output holds must have reached the stream first: the messages so far
  // included. Within the inline levels and scratch, and at widths whose
  // numbers never allocate, nothing is settled, so a batch keeps filling.
  // Each begins with a factor error (the second sign) and goes on after it.
  const std::string deep = "1++" + std::string(20, '(') + "2*3" + std::string(20, ')');
  const std::string plain = "1++(2*3)/(4-1)";
  struct Expect {
    std::int32_t width;
    const std::string& line;
    bool settles;
  };
  // Three scratch numbers a level, more of them than the evaluator holds
  // inside, in fewer levels than it holds inside.
  std::string crowded = "1++";
  const std::size_t levels = kEvalInlineScratch / 3 / kNumHeapFreeWidth + 1;
  for (std::size_t i = 0; i < levels; ++i) crowded += "(1+2*";
  crowded += '3';
  crowded.append(levels, ')');
  const Expect cases[] = {
      {1, plain, false},
      {kNumHeapFreeWidth, plain, false},
      {kNumHeapFreeWidth, deep, true},  // levels beyond those inside the evaluator
      {kNumHeapFreeWidth + 1, plain, true},
      {kNumHeapFreeWidth, crowded, true},
  };
  for (const Expect& e : cases) {
    const PaddedLine padded(e.line);
    std::vector<std::uint8_t> dest(static_cast<std::size_t>(e.width));
    std::size_t used = 0;
    RecordingOutput out;
    eval_line(padded.line(), padded.length, true, dest.data(), e.width, &used, out);
    const std::string where = "width " + std::to_string(e.width) + " line " + e.line;
    EXPECT_EQ(!out.settled_at.empty(), e.settles) << where;
    EXPECT_EQ(out.messages, errors(1)) << where;
    // Where the heap is first needed for levels, the factor error has come
    // already and is settled with the rest.
    if (e.settles && e.width <= kNumHeapFreeWidth) {
      EXPECT_EQ(out.settled_at.front(), out.messages.size()) << where;
    }
  }
}

// The widths on both sides of each word boundary the quick path has, of
// the widths that read only a literal's last 16 digits, and of its widest.
constexpr std::int32_t kQuickEdgeWidths[] = {1,  2,  3,  7,  8,  9,  16, 17, 31,
                                             32, 33, 40, 41, 57, 63, 64, 65};

TEST(QuickPath, DepthLimit) {
  // One parenthesis more than kQuickMaxDepth open at once is declined;
  // as many in a row, each closed before the next opens, are not.
  for (const std::int32_t width : kQuickEdgeWidths) {
    const bool quick_width = width <= kQuickMaxWidth;
    for (int depth : {kQuickMaxDepth - 1, kQuickMaxDepth, kQuickMaxDepth + 1}) {
      const bool takes = quick_width && depth <= kQuickMaxDepth;
      const std::string close(static_cast<std::size_t>(depth), ')');
      std::string plain, sums, products;
      for (int i = 0; i < depth; ++i) {
        plain += '(';
        sums += " 1+(";
        products += "3 * (";
      }
      expect_quick_path_agrees(plain + "7" + close, width, takes);
      expect_quick_path_agrees(sums + "1" + close + "- 5", width, takes);
      expect_quick_path_agrees(products + "2" + close + "/7", width, takes);
      std::string in_a_row;
      for (int i = 0; i < depth; ++i) in_a_row += "(9)*";
      expect_quick_path_agrees(in_a_row + "2", width, quick_width);
    }
  }
}

TEST(QuickPath, CopiedLineLimit) {
  // An unpadded line is copied up to kQuickMaxCopied bytes, its NUL
  // included; a padded one has no limit.
  for (std::size_t with_nul : {kQuickMaxCopied - 1, kQuickMaxCopied, kQuickMaxCopied + 1}) {
    // The line feed and the NUL end the line.
    const std::string text = "12" + std::string(with_nul - 6, ' ') + "*3";
    ASSERT_EQ(text.size() + 2, with_nul);
    for (const std::int32_t width : {1, 8, kQuickMaxWidth})
      expect_quick_path_agrees(text, width, true);
  }
}

TEST(QuickPath, EdgeLines) {
  // Wrapping at every width, zero divisors, blanks, leading signs and
  // literals on both sides of the 16- and 32-digit reading steps.
  const std::string nines16(16, '9'), nines32(32, '9'), nines40(40, '9');
  const std::string lines[] = {"0-1",
                               "0 - 1 - 1",
                               "-1",
                               "+  7",
                               "7/0",
                               "7/(3-3)+1",
                               "0/0",
                               "255+1",
                               "65536*65536*65536*65536",
                               "4294967296*4294967296-1",
                               "340282366920938463463374607431768211456/3",
                               nines16 + "/" + nines16,
                               nines32 + "/" + nines16 + "9",
                               nines40 + "*" + nines40 + "/" + nines32,
                               "0000000000000000000000000000000001+" + nines16,
                               "  ( 1 +2 ) *  3 / 2  ",
                               "100/256",
                               "100/18446744073709551616",
                               "5/340282366920938463463374607431768211457"};
  for (const std::int32_t width : kQuickEdgeWidths) {
    for (const std::string& line : lines) {
      expect_quick_path_agrees(line, width, width <= kQuickMaxWidth);
    }
  }
}

TEST(QuickPath, AgreesWithTheGeneralEvaluatorOnRandomLines) {
  std::mt19937_64 rng(17);
  for (int round = 0; round < 6000; ++round) {
    const std::int32_t width = round % 2 ? kQuickEdgeWidths[rng() % std::size(kQuickEdgeWidths)]
                                         : 1 + static_cast<std::int32_t>(rng() % kQuickMaxWidth);
    const std::string line = random_sum(rng, 0);
    expect_quick_path_agrees(line, width, width <= kQuickMaxWidth);
    if (HasFatalFailure()) return;
  }
}

TEST(Eval, PaddingAroundALineChangesNothing) {
  // Broken lines too: bad factors, unclosed and stray parentheses, bytes
  // that are no part of an expression.
  std::mt19937_64 rng(29);
  const std::string noise = "x()+-*/ \t9";
  for (int round = 0; round < 4000; ++round) {
    const std::int32_t width = 1 + static_cast<std::int32_t>(rng() % 40);
    std::string line = random_sum(rng, 0);
    for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
      const std::size_t at = rng() % (line.size() + 1);
      if (rng() % 2 && at < line.size()) {
        line.erase(at, 1);
      } else {
        line.insert(at, 1, noise[rng() % noise.size()]);
      }
    }
    const Outcome plain = sum_outcome(line, width);
    const Outcome padded = session_outcome(line, width);
    ASSERT_EQ(padded.messages, plain.messages) << line;
    ASSERT_EQ(padded.value, plain.value) << "width " << width << " line \"" << line << "\"";
  }
}

// Wide lines through the general evaluator on each transform path, against
// GMP: literals of the whole width and of half and a third of it, all ones,
// and nested products and quotients, at widths where the transforms, the
// divisions by reciprocal (on the vector paths) and the conversions by
// powers of ten take over. A line's tree is built with its value beside it.
class WideLines : public OnEachPath {
 protected:
  // Appends a literal of about 1 / parts of the width's digits (runs of
  // nines among them) to `text`, its value modulo 256^w to `value`.
  static void literal(std::mt19937_64& rng, std::size_t w, std::size_t parts, std::string& text,
                      Z& value) {
    const std::size_t len = (12 * w / 5) / parts + rng() % 7;
    std::string digits(len, '0');
    digits[0] = static_cast<char>('1' + rng() % 9);
    for (std::size_t i = 1; i < len; ++i) {
      digits[i] = static_cast<char>(rng() % 5 ? '0' + rng() % 10 : '9');
    }
    text += digits;
    mpz_set_str(value.v, digits.c_str(), 10);
    mpz_fdiv_r_2exp(value.v, value.v, 8 * w);
  }

  // Appends a random expression to `text` and sets `value` to its value
  // modulo 256^w (all ones for a quotient by zero).
  void expression(std::mt19937_64& rng, std::size_t w, int depth, std::string& text, Z& value) {
    Z modulus;
    mpz_ui_pow_ui(modulus.v, 256, w);
    if (depth == 0 || rng() % 4 == 0) {
      switch (rng() % 4) {
        case 0:  // all ones
          text += "(0-1)";
          mpz_sub_ui(value.v, modulus.v, 1);
          return;
        case 1: {  // a short literal
          const std::string digits = std::to_string(1 + rng() % 999999999);
          text += digits;
          mpz_set_str(value.v, digits.c_str(), 10);
          return;
        }
        default:  // a literal of the whole width, or a half or a third of it
          literal(rng, w, 1 + rng() % 3, text, value);
          return;
      }
    }
    const char op = "+-*/"[rng() % 4];
    Z a, b;
    text += '(';
    expression(rng, w, depth - 1, text, a);
    text += op;
    expression(rng, w, depth - 1, text, b);
    text += ')';
    switch (op) {
      case '+':
        mpz_add(value.v, a.v, b.v);
        break;
      case '-':  // both below the modulus: the difference plus it is not negative
        mpz_add(value.v, a.v, modulus.v);
        mpz_sub(value.v, value.v, b.v);
        break;
      case '*':
        mpz_mul(value.v, a.v, b.v);
        break;
      default:
        if (mpz_sgn(b.v) == 0) {
          mpz_sub_ui(value.v, modulus.v, 1);
          return;
        }
        mpz_fdiv_q(value.v, a.v, b.v);
    }
    mpz_fdiv_r_2exp(value.v, value.v, 8 * w);
  }
};

TEST_P(WideLines, MatchOracle) {
  std::mt19937_64 rng(31);
  for (std::size_t w : {3001, 13007, 30001}) {
    const auto width = static_cast<std::int32_t>(w);
    for (int round = 0; round < 8; ++round) {
      std::string text;
      Z want;
      if (round < 2) {
        // A whole-width number over one of half the width: a quotient as
        // long as the divisor, by reciprocal where the path has one there.
        Z a, b, q;
        literal(rng, w, 1, text, a);
        text += '/';
        literal(rng, w, 2 + round, text, b);
        mpz_fdiv_q(want.v, a.v, b.v);
      } else {
        expression(rng, w, 3, text, want);
      }
      std::vector<std::uint8_t> dest(w, 0);
      std::size_t used = 0;
      const std::string line = text + "\n";
      eval_line_general(line.c_str(), dest.data(), width, &used, path());
      ASSERT_EQ(Bytes(dest.begin(), dest.end()), want.bytes(w))
          << "width " << w << " round " << round;
      std::string digits(num_decimal_capacity(width), '\0');
      digits.resize(num_to_decimal(dest.data(), width, digits.data(), path()));
      ASSERT_EQ(digits, want.str()) << "width " << w << " round " << round;
    }
  }
}

FWCALC_ON_EACH_PATH(WideLines);

}  // namespace
