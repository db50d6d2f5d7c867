// Division of limb arrays at any size: one-limb divisors by divrem_1, short
// divisors or short quotients by schoolbook long division, and everything
// larger by divide and conquer, which reduces the work to multiplications
// of half-size pieces and so inherits the speed of limb::mul.
#pragma once

#include <cstddef>

#include "number/limbs.h"

namespace limb {

// Below this many divisor limbs (or quotient limbs) long division is faster
// than splitting the problem.
constexpr std::size_t kDivideConquerLimbs = 40;

// q[0..an-bn+1) = a / b and r[0..bn) = a mod b, for an >= bn >= 1 and
// b[bn-1] != 0. `work` needs div_qr_work_size(an, bn) limbs; q, r and work
// must not overlap each other, a or b. a and b are left unchanged.
void div_qr(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
            limb_t* work);
std::size_t div_qr_work_size(std::size_t an, std::size_t bn);

// Upper bounds, for callers that size one block before they know the exact
// operands: the scratch of any limb::mul whose product has at most `len`
// limbs, of any limb::mullo to `n` limbs, and of div_qr with a dividend of
// at most an limbs and a divisor of at most bn limbs.
inline std::size_t mul_work_bound(std::size_t len) { return 7 * len + 16; }
inline std::size_t mullo_work_bound(std::size_t n) { return 12 * n + 16; }
inline std::size_t div_qr_work_bound(std::size_t an, std::size_t bn) {
  return an + 2 * bn + 1 + mul_work_bound(bn) + mullo_work_bound(2 * bn + 2) + 8 * bn + 64;
}

// From this many divisor limbs, when the quotient is at least half as
// long, division multiplies by a reciprocal of the divisor found by
// Newton's iteration instead of splitting.
constexpr std::size_t kNewtonLimbs = 30000;

// A divisor made ready for many divisions: normalised (shifted left by
// `shift` bits) and with its reciprocal, in storage the caller supplies.
struct PreparedDivisor {
  const limb_t* d;  // dn limbs, top bit set
  std::size_t dn;
  int shift;
  const limb_t* inv;  // dn + 1 limbs, about B^(2 dn) / d
};
// `store` needs prepared_divisor_size(bn) limbs and `work`
// prepare_divisor_work_size(bn); bn >= 2, b[bn-1] != 0.
std::size_t prepared_divisor_size(std::size_t bn);
std::size_t prepare_divisor_work_size(std::size_t bn);
void prepare_divisor(PreparedDivisor& pd, limb_t* store, const limb_t* b, std::size_t bn,
                     limb_t* work);
// div_qr by a prepared divisor of dn >= kDivideConquerLimbs limbs, an >= dn;
// work: div_qr_prepared_work_size(an, dn) limbs.
std::size_t div_qr_prepared_work_size(std::size_t an, std::size_t bn);
void div_qr_prepared(limb_t* q, limb_t* r, const limb_t* a, std::size_t an,
                     const PreparedDivisor& pd, limb_t* work);

}  // namespace limb
