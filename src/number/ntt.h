// Products by number-theoretic transforms, on three paths (scalar in
// ntt_scalar.cpp, vector registers in ntt_avx2.cpp and ntt_ifma.cpp) and
// the choice among them (ntt.cpp): whole and low products, products
// mod B^L - 1, and products by a factor transformed once.
//
// Both vector paths cut the operands into 56-bit coefficients (seven
// bytes) and transform them modulo three primes just below 2^50
// (ntt_common.h): in the 52-bit multiply-add lanes of AVX-512 IFMA, eight
// coefficients to an instruction (ntt_ifma.cpp), or in the doubles of
// AVX2 with FMA, four to an instruction (ntt_avx2.cpp). The processor is
// asked once whether it has the instructions (and whether the operating
// system saves the registers they use); the fastest path it can run is
// taken, IFMA before AVX2 before the scalar transforms, which need nothing
// beyond x86-64 or any 64-bit target.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/scratch.h"
#include "number/tuning.h"

namespace limb::detail {

// Whether this processor can run `path`; scalar always can.
bool transform_path_available(TransformPath path);
// The fastest path this processor can run: the one the num_* entry points
// size their scratch for, and so the one every product beneath them takes.
TransformPath best_transform_path();

// ntt_mul (same contract) on the given path, which must be available,
// whatever path the scratch was sized for.
void ntt_mul_path(TransformPath path, limb_t* r, std::size_t rn, const limb_t* a, std::size_t an,
                  const limb_t* b, std::size_t bn, Scratch work);
std::size_t ntt_mul_path_work_size(TransformPath path, std::size_t rn, std::size_t an,
                                   std::size_t bn);

// Products mod B^L - 1, for where only a residue of a product is wanted:
// the transforms' convolution is cyclic already, so L limbs take about the
// transform length of a product of L limbs, half that of the whole one.
// The scalar transforms wrap at L = 2^k limbs (one coefficient a limb),
// the vector ones at L = 7 N / 8 for their transform lengths N (seven-byte
// coefficients): 7 2^j from 56 and 21 2^j from 168.
//
// ntt_wrap_length_path gives the least L, min_limbs <= L <= max_limbs, at
// which `path` wraps, when the transforms would multiply a by b (the
// smaller at the path's threshold or above) and the residue's transform is
// shorter than the whole product's; 0 otherwise.
std::size_t ntt_wrap_length_path(TransformPath path, std::size_t min_limbs, std::size_t max_limbs,
                                 std::size_t an, std::size_t bn);
// r[0..L) = (a * b) mod (B^L - 1) on work.path(), for L from
// ntt_wrap_length_path of that path (or any length it wraps at) and
// 1 <= an, bn <= L; the value B^L - 1 itself may come out for zero. r must
// not overlap a or b. work: ntt_mul_wrap_path_work_size(work.path(), L).
void ntt_mul_wrap(limb_t* r, std::size_t L, const limb_t* a, std::size_t an, const limb_t* b,
                  std::size_t bn, Scratch work);
std::size_t ntt_mul_wrap_path_work_size(TransformPath path, std::size_t L);
// The same on a given path, which must be available.
void ntt_mul_wrap_path(TransformPath path, limb_t* r, std::size_t L, const limb_t* a,
                       std::size_t an, const limb_t* b, std::size_t bn, Scratch work);

// An operand transformed once for many products of one shape by it: each
// then costs two transforms a prime instead of three, b's forward one
// spared. The vector paths keep b's transform for every prime, 3 N words
// for N points (3.4 to 5.2 times the product's length in limbs); the scalar
// path keeps nothing and multiplies by the plain operand, as does any
// product of a shape whose transform length differs.
struct PreparedFactor {
  TransformPath path;
  const limb_t* b;  // the operand, which must outlive the products
  std::size_t bn;
  std::size_t rn, an;  // the shape: the low rn limbs of a * b, a of up to an limbs
  // Of the transforms, when there are any: their length, the coefficients
  // of b and of a and of the result they were planned for, and where they
  // lie (64-byte aligned, in the store the caller gave).
  std::size_t points, cb, ca, cr;
  const limb_t* transforms;
};

// Limbs of the store, and of the scratch, that ntt_prepare needs for
// products of the low rn limbs of a * b with a of up to an limbs; 0 for
// both where `path` keeps no transforms. `path` must be available.
std::size_t ntt_prepare_size(TransformPath path, std::size_t rn, std::size_t an, std::size_t bn);
std::size_t ntt_prepare_work_size(TransformPath path, std::size_t rn, std::size_t an,
                                  std::size_t bn);
// pf = b[0..bn) made ready for such products on `path`.
void ntt_prepare(TransformPath path, PreparedFactor& pf, limb_t* store, std::size_t rn,
                 std::size_t an, const limb_t* b, std::size_t bn, Scratch work);
// r[0..rn) = the low rn limbs of a * b, for pf prepared by ntt_prepare,
// rn <= pf.rn and 1 <= an <= pf.an: as ntt_mul_path(pf.path, ...), whose
// scratch, ntt_mul_path_work_size(pf.path, rn, an, pf.bn), it takes.
void ntt_mul_prepared(limb_t* r, std::size_t rn, const limb_t* a, std::size_t an,
                      const PreparedFactor& pf, Scratch work);

// The paths behind ntt_mul_path: the scalar product, and whether the
// vector ones run here (their convolutions are those of ntt_common.h).
// The vector paths take products whose transform fits (ntt_vector_fits),
// which every width this program admits does, and
// ntt_vector_mul_work_size limbs of scratch: 2 N + M + cr + 14 at most
// for N transform points (M = N or N / 3) and cr coefficients of the
// result, and from M = 2^14 points (lean transforms, ntt_common.h)
// N + N / 2 or N + M, and cr, and tables of M / 8 words at most (the IFMA
// path's; the AVX2 path's are of about sqrt(M)): below 3.7 times the
// product's length in limbs.
void ntt_scalar_mul(limb_t* r, std::size_t rn, const limb_t* a, std::size_t an, const limb_t* b,
                    std::size_t bn, Scratch work);
std::size_t ntt_scalar_mul_work_size(std::size_t rn, std::size_t an, std::size_t bn);
bool ntt_vector_fits(std::size_t rn, std::size_t an, std::size_t bn);
std::size_t ntt_vector_mul_work_size(std::size_t rn, std::size_t an, std::size_t bn);
bool ntt_ifma_available();
bool ntt_avx2_available();

// The scalar path's product mod B^N - 1, N a power of two from 2 to 2^27,
// with the contract of ntt_mul_wrap.
void ntt_scalar_mul_wrap(limb_t* r, std::size_t N, const limb_t* a, std::size_t an, const limb_t* b,
                         std::size_t bn, Scratch work);
std::size_t ntt_scalar_mul_wrap_work_size(std::size_t N);
// The least such N >= min_limbs when it is below the whole product's
// transform length (an + bn rounded up to a power of two); else 0.
std::size_t ntt_scalar_wrap_length(std::size_t min_limbs, std::size_t an, std::size_t bn);

}  // namespace limb::detail
