// The expression evaluator: one pass of recursive descent over a
// NUL-terminated line, writing values straight into fixed-width numbers.
//
//   sum    := [term] { ("+" | "-") term }   (no first term after a leading sign)
//   term   := factor { ("*" | "/") factor }
//   factor := "(" sum ")" | digits
//
// Spaces may stand before every operator and factor and before ")". A
// malformed factor writes "*** factor error\n" to standard output, leaves its
// destination as it was and evaluation goes on from the offending byte, so
// every line has a value. None of the routines reads past the NUL or writes
// into the line. Nesting depth is bounded only by the line: parentheses are
// followed on an explicit stack, never on the machine stack.
//
// There are two evaluators of this grammar: the general one behind these
// routines, over numbers of any width, and the quick path of quick_path.h,
// which eval_sum and eval_line try first on the plain lines of small widths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "number/tuning.h"

// The first position at or after `cursor` whose byte is not a space.
const char* skip_blanks(const char* cursor);

// Clears dest, evaluates a sum into it and returns the cursor at the first
// non-blank byte after the sum.
const char* eval_sum(const char* cursor, std::uint8_t* dest, std::int32_t width);

// Evaluates a term into dest (not cleared first: a bad first factor leaves
// it as it was) and returns the cursor at the first non-blank byte after it.
const char* eval_term(const char* cursor, std::uint8_t* dest, std::int32_t width);

// Evaluates a factor into dest and returns the cursor just after the literal
// or the ")"; after an error, the cursor at the offending byte.
const char* eval_factor(const char* cursor, std::uint8_t* dest, std::int32_t width);

// Bytes a caller may keep readable on both sides of a line so that the
// quick path (quick_path.h) reads it two blocks of 16 at a time where it
// lies; this pays at widths up to kPaddedLineMaxWidth, the widest the quick
// path takes.
inline constexpr std::size_t kLinePadding = 32;
inline constexpr std::int32_t kPaddedLineMaxWidth = 64;

// The capacity of the driver's line buffer at `width`: a line reaches the
// evaluator with at most line_capacity(width) - 1 bytes before its NUL.
constexpr std::int64_t line_capacity(std::int64_t width) { return 10 * width + 100; }

// The scratch numbers of one evaluation live inside the evaluator up to
// this many bytes in all, and come from the heap beyond: a parenthesis
// level holds up to three numbers (its term, its factor and their product),
// so up to a third of this width a level never allocates, and nothing at
// all is allocated at widths past it before the first operator.
inline constexpr std::size_t kEvalInlineScratch = 2048;

// Where a line's evaluation sends what it writes besides its value: its
// messages ("*** factor error\n"), in order. An output may hold them (the
// console batches them with its results), but must hand everything it holds
// to the stream at settle(), which the evaluator calls before anything that
// may take memory from the heap: a failed allocation ends the process with a
// message of its own, and what came before must precede it.
class EvalOutput {
 public:
  virtual void message(const char* text, std::size_t length) = 0;
  virtual void settle() = 0;

 protected:
  ~EvalOutput() = default;
};

// A line's value, as the console asks for it: evaluates the sum at `line`,
// whose NUL is at line[length], into dest as eval_sum would, by the quick
// path where it takes the line and the general evaluator otherwise, with
// the messages sent to `out` rather than to standard output. `padded` as
// for quick_sum (quick_path.h).
//
// *used is a bound the caller keeps for dest: every byte of dest from *used
// up is zero (width promises nothing). The work then follows the size of the
// values rather than the width, so a line of small values at a width of
// 10^8 costs what it costs at 8; on return *used is the same kind of bound
// for the line's value.
const char* eval_line(const char* line, std::size_t length, bool padded, std::uint8_t* dest,
                      std::int32_t width, std::size_t* used, EvalOutput& out);

// The general evaluator alone, without trying the quick path first: eval_line
// with its messages on standard output, for checking the quick path against.
const char* eval_line_general(const char* line, std::uint8_t* dest, std::int32_t width,
                              std::size_t* used);
// The same with every product, division and conversion of the line on the
// given transform path (available on this processor, num.h): for the tests,
// which run wide lines on each path.
const char* eval_line_general(const char* line, std::uint8_t* dest, std::int32_t width,
                              std::size_t* used, limb::TransformPath path);
