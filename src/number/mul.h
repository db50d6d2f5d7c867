// Products of limb arrays at any size. The algorithm is chosen by the
// smaller operand's size (tuning.h holds the thresholds): schoolbook
// rows, then Karatsuba, then Toom-3 and Toom-4 for balanced products and
// Toom-3x2 and Toom-4x2 for unbalanced ones, then number-theoretic transforms, which
// also take unbalanced products from half their threshold once the product
// is long enough (mul.cpp). A square (a and b the same limbs) is noticed
// and takes the squaring variants, with the same scratch. Scratch comes
// from the caller; these routines allocate nothing.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/scratch.h"

namespace limb {

// r[0..an+bn) = a[0..an) * b[0..bn). r must not overlap a or b; an, bn >= 1.
// `work` needs mul_work_size(an, bn, work.path()) limbs (zero for
// schoolbook sizes, when it may be over a null block); its contents are
// left undefined. Products from the transform threshold go to work.path().
void mul(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn, Scratch work);
std::size_t mul_work_size(std::size_t an, std::size_t bn, TransformPath path);

// r[0..n) = (a * b) mod B^n, where a has an <= n limbs and b has bn <= n
// limbs. r must not overlap a or b. `work`: mullo_work_size(an, bn, n,
// work.path()) limbs, as for mul.
void mullo(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
           std::size_t n, Scratch work);
std::size_t mullo_work_size(std::size_t an, std::size_t bn, std::size_t n, TransformPath path);

// Upper bounds, for callers that size one block before they know the exact
// operands: the scratch of any mul whose product has at most `len` limbs,
// and of any mullo to `n` limbs, on any path. The exact sizes are about 6 (an + bn)
// limbs in the Karatsuba and Toom-3 ranges and 3 to 5 times the product's
// length in the transforms' range.
constexpr std::size_t mul_work_size_bound(std::size_t len) { return 7 * len + 16; }
constexpr std::size_t mullo_work_size_bound(std::size_t n) { return 12 * n + 16; }

}  // namespace limb
