// Fixed-width unsigned numbers: `width` bytes, least significant first, all
// arithmetic modulo 256^width. Every routine requires width >= 1 and reads or
// writes bytes 0 .. width-1 of the numbers it is given and nothing else.
// Results never depend on what an output buffer held before the call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "number/tuning.h"

// Up to this width no routine here takes memory from the heap, so none of
// them can end the process for want of it.
inline constexpr std::int32_t kNumHeapFreeWidth = 64;

// dst <- (dst + src + carry_in) mod 256^width; returns the carry out (0 or 1).
// dst and src may be the same buffer (then the number is doubled and the
// carry out is its old top bit). src is left unchanged.
int num_add(std::uint8_t* dst, const std::uint8_t* src, std::int32_t width, int carry_in);

// dst <- (dst - src) mod 256^width; returns 1 if src was greater than dst.
// dst and src may be the same buffer (the result is 0, borrow 0).
int num_sub(std::uint8_t* dst, const std::uint8_t* src, std::int32_t width);

// product <- (a * b) mod 256^width, then a <- 0; b is left unchanged.
// The three buffers must be distinct.
void num_mul(std::uint8_t* a, const std::uint8_t* b, std::uint8_t* product, std::int32_t width);

// dividend <- dividend / divisor, remainder <- dividend mod divisor; the
// divisor is left unchanged. A zero divisor gives the quotient
// 256^width - 1 (every byte 0xFF) and the dividend as remainder.
// The three buffers must be distinct.
void num_divmod(std::uint8_t* dividend, const std::uint8_t* divisor, std::uint8_t* remainder,
                std::int32_t width);

// Reads the run of digits '0'..'9' at `cursor` into dst, modulo 256^width
// (a run of any length wraps silently; leading zeros change nothing), and
// returns the cursor at the first byte that is not a digit. Skips nothing:
// on a non-digit it returns the cursor unchanged with dst = 0. Reads no byte
// beyond the one it stops on.
const char* num_from_decimal(const char* cursor, std::uint8_t* dst, std::int32_t width);
// As num_from_decimal, for a run whose end the caller has found already:
// digits[0..len) are all '0'..'9' (len may be 0). Reads those bytes and no
// others, but a word at a time with no test of each byte, and finds no end.
void num_from_decimal_run(const char* digits, std::size_t len, std::uint8_t* dst,
                          std::int32_t width);

// Writes the decimal digits of `number` to `out`, most significant first,
// with no leading zeros ("0" for zero) and no terminator; returns how many.
// `out` needs num_decimal_capacity(width) bytes; the bytes of it past the
// digits may have been used as scratch.
std::size_t num_to_decimal(const std::uint8_t* number, std::int32_t width, char* out);
inline std::size_t num_decimal_capacity(std::int32_t width) {
  return 3 * static_cast<std::size_t>(width) + 1;
}

// Writes the decimal digits of `number` to standard output, and nothing
// else. The number is left unchanged.
void num_print_decimal(const std::uint8_t* number, std::int32_t width);

// The fastest transform path of this processor: the one the forms without
// a path take.
limb::TransformPath num_fastest_path();

// The routines above on a transform path of the caller's choice, which
// must be available (limb::detail::transform_path_available): the products,
// divisions and conversions beneath them, and the scratch they size, all
// follow it. The forms above take the fastest path of this processor; the
// tests take each path through these.
void num_mul(std::uint8_t* a, const std::uint8_t* b, std::uint8_t* product, std::int32_t width,
             limb::TransformPath path);
void num_divmod(std::uint8_t* dividend, const std::uint8_t* divisor, std::uint8_t* remainder,
                std::int32_t width, limb::TransformPath path);
const char* num_from_decimal(const char* cursor, std::uint8_t* dst, std::int32_t width,
                             limb::TransformPath path);
std::size_t num_to_decimal(const std::uint8_t* number, std::int32_t width, char* out,
                           limb::TransformPath path);
void num_print_decimal(const std::uint8_t* number, std::int32_t width, limb::TransformPath path);
void num_from_decimal_run(const char* digits, std::size_t len, std::uint8_t* dst,
                          std::int32_t width, limb::TransformPath path);

// All ones in the low `bytes` bytes of a 64-bit word and zero above: 0 for
// bytes <= 0, every bit for bytes >= 8. For numbers of up to 8 bytes held
// in a word, (x & num_word_mask(width)) is x mod 256^width; word k of a
// wider number held in words takes num_word_mask(width - 8 k).
constexpr std::uint64_t num_word_mask(std::int64_t bytes) {
  return bytes >= 8 ? ~std::uint64_t{0} : bytes > 0 ? (std::uint64_t{1} << (8 * bytes)) - 1 : 0;
}
