// A calculator with fwcalc's dialogue built on GMP's mpz layer: the yardstick
// for whole sessions on large numbers. It reads lines with the same capacity,
// evaluates the same grammar modulo 2^(8 width) with the same values for
// well-formed lines (a zero divisor gives all ones), and writes the same
// bytes. Factor errors get the message and the same recovery, so a mixed
// session stays comparable, but nothing here is tuned for them.
#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "prompts.h"  // bench/prompts_header.py

namespace {

struct Mpz {
  Mpz() { mpz_init(v); }
  ~Mpz() { mpz_clear(v); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  mpz_t v;
};

class Calc {
 public:
  explicit Calc(unsigned long bits) : bits_(bits) {
    mpz_setbit(all_ones_.v, bits);
    mpz_sub_ui(all_ones_.v, all_ones_.v, 1);
  }

  const char* sum(const char* s, mpz_t dest) {
    Mpz term;
    mpz_set_ui(dest, 0);
    s = blanks(s);
    if (*s != '+' && *s != '-') s = this->term(s, dest);
    for (;;) {
      s = blanks(s);
      const char op = *s;
      if (op != '+' && op != '-') return s;
      s = this->term(s + 1, term.v);
      if (op == '+') {
        mpz_add(dest, dest, term.v);
      } else {
        mpz_sub(dest, dest, term.v);
      }
      wrap(dest);
    }
  }

 private:
  static const char* blanks(const char* s) {
    while (*s == ' ') ++s;
    return s;
  }

  void wrap(mpz_t x) const { mpz_fdiv_r_2exp(x, x, bits_); }

  const char* term(const char* s, mpz_t dest) {
    Mpz factor;
    s = this->factor(s, dest);
    for (;;) {
      s = blanks(s);
      const char op = *s;
      if (op != '*' && op != '/') return s;
      s = this->factor(s + 1, factor.v);
      if (op == '*') {
        mpz_mul(dest, dest, factor.v);
        wrap(dest);
      } else if (mpz_sgn(factor.v) == 0) {
        mpz_set(dest, all_ones_.v);
      } else {
        mpz_tdiv_q(dest, dest, factor.v);
      }
    }
  }

  const char* factor(const char* s, mpz_t dest) {
    s = blanks(s);
    if (*s == '(') {
      s = blanks(sum(s + 1, dest));
      if (*s == ')') return s + 1;
      std::fputs("*** factor error\n", stdout);
      return s;
    }
    if (*s >= '0' && *s <= '9') {
      const char* end = s;
      while (*end >= '0' && *end <= '9') ++end;
      digits_.assign(s, end);
      mpz_set_str(dest, digits_.c_str(), 10);
      wrap(dest);
      return end;
    }
    std::fputs("*** factor error\n", stdout);
    return s;
  }

  unsigned long bits_;
  Mpz all_ones_;
  std::string digits_;
};

}  // namespace

int main() {
  char width_line[100];
  long width = 0;
  while (width < 1 || width > 214748354) {
    std::fputs(kWidthPrompt, stdout);
    if (!std::fgets(width_line, sizeof width_line, stdin)) return 0;
    width = std::strtol(width_line, nullptr, 10);
    if (width < 1 || width > 214748354) std::fputs("*** width must be 1 to 214748354\n", stdout);
  }
  const int capacity = static_cast<int>(10 * width + 100);
  char* line = static_cast<char*>(std::calloc(static_cast<std::size_t>(capacity), 1));
  Calc calc(8ul * static_cast<unsigned long>(width));
  Mpz result;
  std::string text;
  for (;;) {
    std::fputs(kInputPrompt, stdout);
    if (!std::fgets(line, capacity, stdin)) break;
    calc.sum(line, result.v);
    text.resize(mpz_sizeinbase(result.v, 10) + 2);
    mpz_get_str(text.data(), 10, result.v);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  std::free(line);
  return 0;
}
