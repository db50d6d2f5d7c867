// fwcalc: a console calculator for unsigned integers of one fixed byte width.
#include <cstdio>

#include "driver/line_reader.h"
#include "driver/session.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

int main() {
  // A user at a terminal must see each prompt before the program waits;
  // output to a file or pipe stays block-buffered. (The Windows runtime
  // never buffers console output, so there the flush finds nothing to do.)
  LineReader in(0, isatty(1) != 0);
  return run_session(in);
}
