// A quick path for whole lines at widths of up to eight machine words (1 to
// 64 bytes).
//
// Most lines are plain arithmetic: every factor well formed, every
// parenthesis closed, little nesting. For those the evaluator's value is
// simply the expression's value modulo 256^width, evaluated left to right
// with the usual precedence (a zero divisor giving all ones), and it can be
// computed in registers in one pass. Anything else (a factor error, whose
// message and recovery the evaluator owns, or nesting deeper than a small
// fixed stack) is left to the general evaluator, which then starts over on
// the line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "expr/eval.h"

// The widest numbers the quick path takes, as wide as the driver batches
// its results. Its products and divisions run on the words the values use,
// and up to eight words it measured quicker than the general evaluator
// (0.91-0.97 of a session's time at 40, 56 and 64 bytes); wider, it is
// untried.
inline constexpr std::int32_t kQuickMaxWidth = kPaddedLineMaxWidth;

// The most parentheses the quick path follows open at once: a line that
// opens one more while kQuickMaxDepth are open is declined. Deeper lines
// are rare.
inline constexpr int kQuickMaxDepth = 32;

// The longest line (its NUL included) the quick path copies when it comes
// without padding; a longer one is declined. Lines of a session at these
// widths never need the copy: the session pads them.
inline constexpr std::size_t kQuickMaxCopied =
    static_cast<std::size_t>(line_capacity(kQuickMaxWidth));

// Evaluates the sum at `line`, whose NUL is at line[length], as eval_sum
// would: stores its value in dest and returns the cursor at the first
// non-blank byte after it. With `padded`, the kLinePadding bytes before the
// line and after its NUL may be read (what they hold never matters);
// without, the line is copied first. Returns nullptr, having written
// nothing anywhere, when the line needs the general evaluator: a width
// above kQuickMaxWidth, a factor error (whose message and recovery the
// general evaluator owns), nesting deeper than kQuickMaxDepth, or an
// unpadded line longer than kQuickMaxCopied.
const char* quick_sum(const char* line, std::size_t length, bool padded, std::int32_t width,
                      std::uint8_t* dest);
