// A quick path for whole lines at widths of up to four machine words (1 to
// 32 bytes).
//
// Most lines are plain arithmetic: every factor well formed, every
// parenthesis closed, little nesting. For those the evaluator's value is
// simply the expression's value modulo 256^width, evaluated left to right
// with the usual precedence (a zero divisor giving all ones), and it can be
// computed in registers in one pass. Anything else (a factor error, whose
// message and recovery the evaluator owns, or nesting deeper than a small
// fixed stack) is left to the evaluator, which then starts over on the line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "expr/eval.h"

// Evaluates the sum at `line`, whose NUL is at line[length], as eval_sum
// would: stores its value in dest (width <= kQuickMaxWidth bytes) and returns
// the cursor at the first non-blank byte after it. With `padded`, the
// kLinePadding bytes before the line and after its NUL may be read (what
// they hold never matters); without, the line is copied first. Returns
// nullptr, having written nothing anywhere, when the line needs the
// evaluator.
const char* eval_word_line(const char* line, std::size_t length, bool padded, std::int32_t width,
                           std::uint8_t* dest);
