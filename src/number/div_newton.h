// Division through a reciprocal of the divisor found by Newton's iteration:
// for long divisors with long quotients, and for many divisions by one
// divisor (the powers of ten of the decimal writer), where the reciprocal
// is made once and each quotient block costs two products.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/scratch.h"
#include "number/tuning.h"

namespace limb {

// The divisor length from which division goes through a reciprocal is
// newton_limbs(path) (tuning.h). Every routine here multiplies on the path
// its scratch carries, and each *_work_size takes that path.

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
// overlap each other or a. work: div_qr_prepared_work_size(an, dn, path).
std::size_t div_qr_prepared_work_size(std::size_t an, std::size_t dn, TransformPath path);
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
// work: div_qr_prepared_in_place_work_size(dn, path, lean_from) limbs.
std::size_t div_qr_prepared_in_place_work_size(std::size_t dn, TransformPath path,
                                               std::size_t lean_from = kLeanDivisorLimbs);
void div_qr_prepared_in_place(limb_t* q, limb_t* a, std::size_t an, const PreparedDivisor& pd,
                              Scratch work, std::size_t lean_from = kLeanDivisorLimbs);

// For the decimal writer's splits of long numbers, which hold the number
// and every power of ten at once and little else: the quotient is left
// above the remainder in the dividend's own limbs, quotient blocks may be
// shorter than the divisor (each then costs products of the block's
// length, not the divisor's), and only the top of the reciprocal is kept:
// a block of k limbs reads the reciprocal's top k + 1 limbs alone, and the
// reciprocal of the divisor's top h limbs is the top h + 1 limbs of the
// whole one to within a few units, which the blocks' correction absorbs.
//
// d[0..dn) is the divisor shifted left by `shift` bits to its normalised
// form (top bit set), dn >= kDivideConquerLimbs; xh[0..h] is the
// reciprocal of its top h limbs (prepare_divisor_in_place of d + dn - h,
// which leaves them as they are, since they are normalised), h <= dn.
// Quotient blocks of `block` limbs: block = h = dn (the whole reciprocal,
// blocks as long as the divisor), or block <= min(h, dn / 2).
// Each block's remainder comes from `how`: a product mod B^N - 1 of the
// divisor's length (`whole`, the quicker, and the one for blocks as long
// as the divisor), or one summed from products of the block's length
// (`lean`, whose scratch follows the block alone: for the longest
// divisors, where a product of theirs would take several times the
// number's size).
// a[0..an), an >= dn, is the dividend, with room for an + 1 limbs. On
// return a[0..dn) = a mod (d >> shift) and a[dn..an+1) = the quotient,
// an + 1 - dn limbs. work: div_qr_top_work_size(dn, block, how, path).
enum class BlockRemainder { whole, lean };
std::size_t div_qr_top_work_size(std::size_t dn, std::size_t block, BlockRemainder how,
                                 TransformPath path);
void div_qr_top(limb_t* a, std::size_t an, const limb_t* d, std::size_t dn, int shift,
                const limb_t* xh, std::size_t h, std::size_t block, BlockRemainder how,
                Scratch work);
// The scratch that div_qr_top's blocks of `block` limbs are likely to
// touch (the products of the shapes they nearly always have), for
// callers that weigh block lengths against memory: no bound.
std::size_t div_qr_top_touch(std::size_t dn, std::size_t block, BlockRemainder how,
                             TransformPath path);

}  // namespace limb
