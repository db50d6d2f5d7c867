// Decimal conversion of long limb arrays by divide and conquer over the
// powers 10^(19*2^k), built once per call by repeated squaring. Writing
// splits a number by division into a high and a low half of digits;
// reading joins halves by multiplication. Both use the short loops of
// num_decimal.cpp for small sizes, where these routines would not pay.
#pragma once

#include <cstddef>

#include "number/limbs.h"

namespace limb {

// Decimal conversion works in chunks of 19 digits: 10^19 is the largest
// power of ten below B, and its top bit is set, so div_2by1 takes it as it
// is, with a reciprocal known at compile time.
constexpr int kChunkDigits = 19;
constexpr limb_t kChunkBase = 10000000000000000000ull;
constexpr limb_t kChunkInverse = reciprocal(kChunkBase);

// Numbers of fewer limbs are written by repeated single-limb division.
constexpr std::size_t kToDecimalLimbs = 30;
// Digit runs of fewer 19-digit chunks, or widths of fewer limbs, are read
// by repeated single-limb multiplication.
constexpr std::size_t kFromDecimalChunks = 100;
// Powers of ten of at least this many limbs (after their zero limbs) are
// divided by through a reciprocal made once per call and shared by all the
// divisions of their level.
constexpr std::size_t kReciprocalPowerLimbs = 2000;

// Writes the decimal digits of x[0..xn), x[xn-1] != 0, most significant
// first and with no leading zero; returns their count. x is used as
// scratch and left changed. Writes nothing to `out` beyond the digits;
// `work` needs to_decimal_work_size(xn) limbs.
std::size_t to_decimal(limb_t* x, std::size_t xn, char* out, limb_t* work);
std::size_t to_decimal_work_size(std::size_t xn);

// x[0..n) = the value of the digits p[0..len) ('0'..'9') mod B^n.
// `work` needs from_decimal_work_size(n, len) limbs.
void from_decimal(limb_t* x, std::size_t n, const char* p, std::size_t len, limb_t* work);
std::size_t from_decimal_work_size(std::size_t n, std::size_t len);

}  // namespace limb
