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
  const bool interactive = isatty(1) != 0;
  // To a file or pipe, blocks as large as the input's: a result line is a
  // few dozen bytes, and the usual 4 KiB block would cost a write call for
  // every hundred lines or so.
  // The stream uses the block until exit flushes it, so it must outlive main.
  static char output_block[1 << 16];
  if (!interactive) std::setvbuf(stdout, output_block, _IOFBF, sizeof output_block);
  LineReader in(0, interactive);
  return run_session(in);
}
