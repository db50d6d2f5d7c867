// The I/O floor of a session: reads the same lines with the same capacity as
// the calculator and writes the prompt and a fixed "0\n" for each, computing
// nothing. The calculator's time over this is what evaluation costs.
#include <cstdio>
#include <cstdlib>

int main() {
  static const char kWidthPrompt[] = "\x95\xCF\x90\x94\x82\xCC\x83\x6F\x83\x43\x83\x67\x90\x94\x3E";
  static const char kInputPrompt[] = "\x93\x64\x91\xEC\x20\x49\x6E\x70\x75\x74\x3E";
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
