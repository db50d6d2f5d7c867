// The I/O floor of a session: reads the same lines with the same capacity as
// the calculator and writes the prompt and a fixed "0\n" for each, computing
// nothing. The calculator's time over this is what evaluation costs.
#include <cstdio>
#include <cstdlib>

#include "prompts.h"  // bench/prompts_header.py

int main() {
  char width_line[100];
  std::fputs(kWidthPrompt, stdout);
  if (!std::fgets(width_line, sizeof width_line, stdin)) return 0;
  int capacity = 10 * std::atoi(width_line) + 100;
  char* line = static_cast<char*>(std::calloc(static_cast<std::size_t>(capacity), 1));
  for (;;) {
    std::fputs(kInputPrompt, stdout);
    if (!std::fgets(line, capacity, stdin)) break;
    std::fputs("0\n", stdout);
  }
  std::free(line);
  return 0;
}
