// Reading digit runs of a few thousand digits by blocks of 1216 (64 chunks
// of 19), joined by Horner's rule through one constant. 10^1216 is
// 5^1216 * 2^1216, and 2^1216 is B^19: multiplying by it is a product by
// 5^1216, 45 limbs, and a shift by whole limbs. The rows that read a chunk
// a pass (read_decimal_rows) cost a multiplication for every limb of the
// value for every chunk, about L^2 / 2 for L chunks; by blocks, the rows
// stay within 64 limbs and the joins cost 45 for every limb of the value
// for every block, through the products' own algorithms. The time drops
// by a twelfth at 130 chunks (1024 bytes) and a sixth at 300.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/mul.h"
#include "number/scratch.h"

namespace limb {

// Digits in a block, and the limbs of 10^1216 below its 5^1216 factor.
constexpr std::size_t kBlockDigits = 1216;
constexpr std::size_t kBlockShiftLimbs = 19;
// Limbs that hold a block's value (10^1216 < B^64) and 5^1216.
constexpr std::size_t kBlockLimbs = 64;
constexpr std::size_t kBlockFactorLimbs = 45;

// Limbs of scratch read_decimal_blocks needs for a value of m limbs, on
// any path.
constexpr std::size_t read_blocks_work_size(std::size_t m) {
  const std::size_t tn = m - kBlockShiftLimbs;
  return kBlockLimbs + tn + mullo_work_size_bound(tn);
}

// x[0..*used) = the value of the digits [digits, end) mod B^m, *used <= m
// its significant limbs; x[*used..m) is left as it was. m > kBlockLimbs.
// work: read_blocks_work_size(m) limbs, whatever they hold.
void read_decimal_blocks(const char* digits, const char* end, limb_t* x, std::size_t m,
                         std::size_t* used, Scratch work);

}  // namespace limb
