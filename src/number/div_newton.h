// Division through a reciprocal of the divisor found by Newton's iteration:
// for long divisors with long quotients, and for many divisions by one
// divisor (the powers of ten of the decimal writer), where the reciprocal
// is made once and each quotient block costs two products.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/scratch.h"

namespace limb {

// From this many divisor limbs, when the quotient is at least half as
// long, division multiplies by a reciprocal of the divisor instead of
// splitting: kNewtonLimbs where the scalar transforms multiply,
// kNewtonLimbsIfma where the vector ones do (products several times faster
// move the crossover down), newton_limbs() the one of this processor's path.
constexpr std::size_t kNewtonLimbs = 30000;
constexpr std::size_t kNewtonLimbsIfma = 1500;
std::size_t newton_limbs();

// A divisor made ready for many divisions: normalised (shifted left by
// `shift` bits) and with its reciprocal, in storage the caller supplies.
struct PreparedDivisor {
  const limb_t* d;  // dn limbs, top bit set
  std::size_t dn;
  int shift;
  const limb_t* reciprocal;  // dn + 1 limbs, about B^(2 dn) / d
};
// `store` needs prepared_divisor_size(bn) limbs and `work`
// prepare_divisor_work_size(bn); bn >= 2, b[bn-1] != 0.
std::size_t prepared_divisor_size(std::size_t bn);
std::size_t prepare_divisor_work_size(std::size_t bn);
void prepare_divisor(PreparedDivisor& pd, limb_t* store, const limb_t* b, std::size_t bn,
                     Scratch work);

// q[0..an-dn+1) = a / d and r[0..dn) = a mod d for the prepared divisor d
// of dn >= kDivideConquerLimbs limbs, an >= dn; q, r and work must not
// overlap each other or a. work: div_qr_prepared_work_size(an, dn) limbs.
std::size_t div_qr_prepared_work_size(std::size_t an, std::size_t dn);
void div_qr_prepared(limb_t* q, limb_t* r, const limb_t* a, std::size_t an,
                     const PreparedDivisor& pd, Scratch work);

// For callers short of memory (the decimal writer's splits of the longest
// numbers): the divisor is normalised where it lies and the division works
// in the dividend's own limbs.
//
// prepare_divisor_in_place: b[0..bn) is shifted left in place to its
// normalised form (pd.d == b) and its reciprocal written to
// reciprocal[0..bn]; work as prepare_divisor_work_size(bn).
void prepare_divisor_in_place(PreparedDivisor& pd, limb_t* b, std::size_t bn, limb_t* reciprocal,
                              Scratch work);
// q[0..an-dn+1) = a / d, a[0..dn) = a mod d, the rest of a[0..an] left
// undefined: a has room for an + 1 limbs. q and work must not overlap a.
// Divisors of lean_from limbs or more are worked through in quotient
// blocks of half their length, and the remainder is updated by products
// of that length, so that the scratch stays near twice the divisor's size
// instead of several times it, at some cost in time: what the longest
// numbers need to be written within the memory they already use.
// work: div_qr_prepared_in_place_work_size(dn, lean_from) limbs.
constexpr std::size_t kLeanDivisorLimbs = std::size_t{1} << 22;
std::size_t div_qr_prepared_in_place_work_size(std::size_t dn,
                                               std::size_t lean_from = kLeanDivisorLimbs);
void div_qr_prepared_in_place(limb_t* q, limb_t* a, std::size_t an, const PreparedDivisor& pd,
                              Scratch work, std::size_t lean_from = kLeanDivisorLimbs);

}  // namespace limb
