// The console dialogue: the width prompt and width line, then the endless
// prompt, read, evaluate and print loop.
#pragma once

#include <cstdint>

#include "expr/eval.h"

class LineReader;

// The widest session: the largest width whose line capacity fits in a
// signed 32-bit integer.
constexpr std::int32_t kMaxSessionWidth = 214748354;
static_assert(line_capacity(kMaxSessionWidth) <= INT32_MAX &&
              line_capacity(kMaxSessionWidth + 1) > INT32_MAX);

// The widest session whose results (and the evaluator's messages) are
// gathered and handed to standard output a block at a time when no one
// waits for each line; wider results go to the stream one by one.
constexpr std::int32_t kBatchedMaxWidth = 64;

// Converts a width line: skips white space (0x09..0x0D, 0x20), takes one
// optional sign and the decimal digits after it, and saturates to the
// signed 32-bit range. No digits give 0.
std::int32_t parse_width(const char* line);

// Runs the whole dialogue on `in` and standard output. Returns the exit
// status when the input ends: 0, or 1 if standard output has failed (a
// closed descriptor, a full disk). A failed write ends the dialogue as soon
// as it shows (output is block-buffered unless it goes to a terminal), so a
// lost output never keeps the loop running; nothing is written elsewhere.
// A failed allocation exits from inside.
int run_session(LineReader& in);
