// The yardstick for printing the largest value: 2^(8 width) - 1 (what `0-1`
// gives) converted by mpz_get_str and written to standard output, as the
// calculator prints it. Usage: gmp_print WIDTH
#include <gmp.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const unsigned long width = std::strtoul(argv[1], nullptr, 10);
  mpz_t x;
  mpz_init(x);
  mpz_setbit(x, 8 * width);
  mpz_sub_ui(x, x, 1);
  char* text = mpz_get_str(nullptr, 10, x);
  mpz_clear(x);  // the digits alone are left, as in the calculator
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
