// Writing short numbers without division: the number becomes a fraction
// of the next power of 10^19 above it, and each chunk of 19 digits, most
// significant first, is the limb that overflows when that fraction is
// multiplied by 10^19. One product by a reciprocal known at compile time
// stands in for every division, and the rows that follow have no
// dependent chain but their carries, where a division by 10^19 per limb
// waits on the remainder of the one before.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/tuning.h"

namespace limb {

// The most chunks fraction_chunks gives: those of a number of up to
// kToDecimalLimbs limbs, which covers every number written without the
// divide-and-conquer splits. A chunk holds more than 63 bits.
constexpr std::size_t kFractionMaxChunks = (64 * kToDecimalLimbs + 62) / 63;

// How many chunks fraction_chunks gives for x[0..n), x[n-1] != 0: enough
// that 10^(19c) > x, at most one more than the digits need.
inline std::size_t fraction_chunk_count(const limb_t* x, std::size_t n) {
  const std::size_t bits = 64 * n - static_cast<std::size_t>(__builtin_clzll(x[n - 1]));
  return (bits + 62) / 63;
}

// chunk[0..c) = the chunks of 19 digits of x[0..n), x[n-1] != 0 and
// n <= kToDecimalLimbs, most significant first, c =
// fraction_chunk_count(x, n) (so chunk[0] may be zero); returns c. x[0..n)
// is scratch. By fractions from kFractionLimbs limbs where the processor
// has the row kernels (mulx and adx), else as decimal_chunks_by_division.
std::size_t decimal_chunks(limb_t* x, std::size_t n, limb_t* chunk);
// The same by repeated division by 10^19, four chunks a pass
// (next_low_chunks): for any processor and for the tests.
std::size_t decimal_chunks_by_division(limb_t* x, std::size_t n, limb_t* chunk);
// The same by fractions, with the row kernels where the processor has
// them; x is left as it was.
std::size_t fraction_chunks(const limb_t* x, std::size_t n, limb_t* chunk);

}  // namespace limb
