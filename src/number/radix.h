// Decimal conversion of long limb arrays by divide and conquer over the
// powers 10^(19*2^k), built once per call by repeated squaring. Writing
// splits a number by division into a high and a low half of digits;
// reading joins halves by multiplication. For small sizes, where that
// would not pay, num_decimal.cpp calls neither: it uses the one-chunk
// steps below (next_low_chunk) and single-limb multiplication.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/scratch.h"

namespace limb {

// Decimal conversion works in chunks of 19 digits: 10^19 is the largest
// power of ten below B, and its top bit is set, so div_2by1 takes it as it
// is, with a reciprocal known at compile time.
constexpr int kChunkDigits = 19;
constexpr limb_t kChunkBase = 10000000000000000000ull;
constexpr limb_t kChunkInverse = reciprocal(kChunkBase);

// x[0..*xn) = x / 10^19, x[*xn-1] != 0; returns the remainder, the lowest
// 19 digits, and drops *xn by one when the top limb becomes zero.
inline limb_t next_low_chunk(limb_t* x, std::size_t* xn) {
  limb_t r = 0;
  for (std::size_t i = *xn; i-- > 0;) x[i] = div_2by1(r, x[i], kChunkBase, kChunkInverse, &r);
  if (x[*xn - 1] == 0) --*xn;
  return r;
}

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
std::size_t to_decimal(limb_t* x, std::size_t xn, char* out, Scratch work);
std::size_t to_decimal_work_size(std::size_t xn);

// x[0..n) = the value of the digits p[0..len) ('0'..'9') mod B^n.
// `work` needs from_decimal_work_size(n, len) limbs.
void from_decimal(limb_t* x, std::size_t n, const char* p, std::size_t len, Scratch work);
std::size_t from_decimal_work_size(std::size_t n, std::size_t len);

}  // namespace limb
