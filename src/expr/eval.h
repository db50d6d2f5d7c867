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
#pragma once

#include <cstddef>
#include <cstdint>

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

// Bytes a caller of eval_line may keep readable on both sides of a line.
inline constexpr std::size_t kLinePadding = 16;

// eval_sum over a whole line whose NUL is at line[length]: the same value
// and messages, for a caller that knows the length. With `padded`, the
// kLinePadding bytes before the line and after its NUL are readable (what
// they hold never matters), so that a line at a small width can be read a
// block at a time where it lies.
void eval_line(const char* line, std::size_t length, bool padded, std::uint8_t* dest,
               std::int32_t width);

// The widest numbers eval_line_quick takes. Beyond four machine words the
// quick path's full-width arithmetic costs as much as the evaluator's.
inline constexpr std::int32_t kQuickMaxWidth = 32;

// The quick path of eval_line alone, for a padded line: true when it took
// the line (dest holds its value, and nothing was written); false, with
// nothing changed, when the line needs eval_line, as a line with a factor
// error does. Only widths up to kQuickMaxWidth have a quick path.
bool eval_line_quick(const char* line, std::size_t length, std::uint8_t* dest, std::int32_t width);
