// Divide-and-conquer division: the quotient in blocks of the divisor's
// length, each found by halving, so that the work reduces to
// multiplications of half-size pieces and inherits the speed of limb::mul.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/scratch.h"
#include "number/tuning.h"

namespace limb {

// np[0..nn) / dp[0..dn), dp normalised (top bit set) with
// v = reciprocal(dp[dn-1]), np's top dn limbs below dp: nn - dn quotient
// limbs to qp, the remainder left in np[0..dn). Long division when dn or
// nn - dn is below kDivideConquerLimbs. `work`: dc_div_qr_work_size(nn, dn,
// work.path()), the path its products take.
void dc_div_qr(limb_t* qp, limb_t* np, std::size_t nn, const limb_t* dp, std::size_t dn, limb_t v,
               Scratch work);
std::size_t dc_div_qr_work_size(std::size_t nn, std::size_t dn, TransformPath path);

}  // namespace limb
