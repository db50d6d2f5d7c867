// Division of limb arrays at any size: one-limb and two-limb divisors and
// short divisors or short quotients by schoolbook division
// (div_schoolbook.h), longer ones by divide and conquer (div_dc.h), and
// long divisors with long quotients through a Newton reciprocal
// (div_newton.h).
#pragma once

#include <cstddef>

#include "number/div_dc.h"
#include "number/div_newton.h"
#include "number/div_schoolbook.h"
#include "number/limbs.h"
#include "number/mul.h"
#include "number/scratch.h"

namespace limb {

// q[0..an-bn+1) = a / b and r[0..bn) = a mod b, for an >= bn >= 1 and
// b[bn-1] != 0. `work` needs div_qr_work_size(an, bn, work.path()) limbs
// (zero for one- and two-limb divisors); q, r and work must not overlap
// each other, a or b. a and b are left unchanged. The choice of method and
// every product follow work.path().
void div_qr(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
            Scratch work);
std::size_t div_qr_work_size(std::size_t an, std::size_t bn, TransformPath path);

// As div_qr, with the remainder left in the dividend's own limbs: q[0..an-bn+1)
// = a / b and a[0..bn) = a mod b, where a has room for an + 1 limbs and the
// rest of it is left undefined. Spares the scratch of a normalised copy of
// the dividend and of the remainder. `work`: div_qr_in_place_work_size(an,
// bn, work.path()) limbs; q and work must not overlap each other, a or b.
void div_qr_in_place(limb_t* q, limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                     Scratch work);
std::size_t div_qr_in_place_work_size(std::size_t an, std::size_t bn, TransformPath path);

// An upper bound of div_qr_work_size for a dividend of at most an limbs and
// a divisor of at most bn limbs, on any path, for callers that size one
// block before they know the exact operands.
inline std::size_t div_qr_work_size_bound(std::size_t an, std::size_t bn) {
  return an + 2 * bn + 1 + mul_work_size_bound(bn) + mullo_work_size_bound(2 * bn + 2) + 8 * bn +
         64;
}

}  // namespace limb
