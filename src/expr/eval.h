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
// routines, over numbers of any width, and the quick path of word_line.h,
// which eval_sum tries first on the plain lines of small widths.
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
// quick path (word_line.h) reads it a block at a time where it lies.
inline constexpr std::size_t kLinePadding = 16;

// The capacity of the driver's line buffer at `width`: a line reaches the
// evaluator with at most line_capacity(width) - 1 bytes before its NUL.
constexpr std::int64_t line_capacity(std::int64_t width) { return 10 * width + 100; }

// The general evaluator alone, without trying the quick path first: eval_sum
// on a line, with the same value, messages and returned cursor. For the
// driver once the quick path has declined a line, and for checking the quick
// path against it.
//
// *used is a bound the caller keeps for dest: every byte of dest from *used
// up is zero (width promises nothing). The work then follows the size of the
// values rather than the width, so a line of small values at a width of
// 10^8 costs what it costs at 8; on return *used is the same kind of bound
// for the line's value.
const char* eval_line_general(const char* line, std::uint8_t* dest, std::int32_t width,
                              std::size_t* used);
// The same with every product, division and conversion of the line on the
// given transform path (available on this processor, num.h): for the tests,
// which run wide lines on each path.
const char* eval_line_general(const char* line, std::uint8_t* dest, std::int32_t width,
                              std::size_t* used, limb::TransformPath path);
