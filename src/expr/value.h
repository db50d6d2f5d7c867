// The evaluator's numbers: a fixed-width number together with a bound on how
// much of it is in use, so that every step costs by the size of the values
// and not by the width. At a width of 10^8 bytes a line such as 1+2 touches
// a few bytes of each buffer instead of clearing and scanning 100 MB of them.
//
// Each operation gives the bytes exactly the value that the full-width number
// routine would leave there; only the work differs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "number/tuning.h"

// `width` bytes at `bytes`; every byte from `used` up is zero (used <= width).
// `used` is a bound, not the exact size: a value may shrink below it.
struct Value {
  std::uint8_t* bytes;
  std::size_t used;
};

// x <- 0.
void value_clear(Value& x);

// x <- the run of digits at `cursor` modulo 256^width, as num_from_decimal;
// returns the cursor after the digits. Here and below, `path` is the
// transform path the number routines take (num.h). Bytes before `limit`
// may be read, a word at a time, in finding the run's end; `limit` lies
// past the run's end (just past the line's NUL, say); without it the run
// is read a byte at a time up to its first non-digit.
const char* value_literal(const char* cursor, Value& x, std::size_t width, limb::TransformPath path,
                          const char* limit = nullptr);

// d <- d + t, d <- d - t, modulo 256^width; t is left unchanged.
void value_add(Value& d, const Value& t, std::size_t width);
void value_sub(Value& d, const Value& t, std::size_t width);

// d <- d * f modulo 256^width, and d <- d / f (all ones for a zero f);
// `scratch`, `width` bytes, receives the product or the remainder and holds
// nothing of use afterwards. f is left unchanged.
void value_mul(Value& d, const Value& f, std::uint8_t* scratch, std::size_t width,
               limb::TransformPath path);
void value_div(Value& d, const Value& f, std::uint8_t* scratch, std::size_t width,
               limb::TransformPath path);

// The bytes of x up to and including its highest non-zero one (0 for zero).
std::size_t value_size(const Value& x);
