// The transform products in vector registers, and the choice between them
// and the scalar transforms of mul_ntt.cpp.
//
// Both vector paths cut the operands into 56-bit coefficients (seven
// bytes) and transform them modulo three primes just below 2^50
// (ntt_common.h): in the 52-bit multiply-add lanes of AVX-512 IFMA, eight
// coefficients to an instruction (ntt_vector.cpp), or in the doubles of
// AVX2 with FMA, four to an instruction (ntt_fma.cpp). The processor is
// asked once whether it has the instructions (and whether the operating
// system saves the registers they use); the fastest path it can run is
// taken, IFMA before FMA before the scalar transforms, which need nothing
// beyond x86-64 or any 64-bit target.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/scratch.h"

namespace limb::detail {

enum class TransformPath { scalar, fma, ifma };

// Whether this processor can run `path`; scalar always can.
bool transform_path_available(TransformPath path);
// The fastest path this processor can run: what ntt_mul uses.
TransformPath best_transform_path();

// ntt_mul (same contract) on the given path, which must be available: the
// tests reach every path through these, whatever ntt_mul would choose.
void ntt_mul_path(TransformPath path, limb_t* r, std::size_t rn, const limb_t* a, std::size_t an,
                  const limb_t* b, std::size_t bn, Scratch work);
std::size_t ntt_mul_path_work_size(TransformPath path, std::size_t rn, std::size_t an,
                                   std::size_t bn);

// The sizes (the smaller operand, in limbs) from which ntt_mul beats
// Toom-3 and Mulders' short product on each vector path; the scalar path's
// are kNttThreshold and kMulloNttThreshold of mul_internal.h.
constexpr std::size_t kNttThresholdIfma = 400;
constexpr std::size_t kMulloNttThresholdIfma = 400;
constexpr std::size_t kNttThresholdFma = 400;
constexpr std::size_t kMulloNttThresholdFma = 500;
// Those of the path ntt_mul takes on this processor.
std::size_t ntt_threshold();
std::size_t mullo_ntt_threshold();

// Whether a product mod B^N - 1 by ntt_mul_wrap (scalar transforms of N
// points) beats the whole product by ntt_mul: only where ntt_mul is scalar
// too, for the vector path is several times faster.
bool ntt_wrap_pays();

// The paths behind ntt_mul_path. ntt_ifma_mul and ntt_fma_mul only where
// ntt_ifma_available() and ntt_fma_available() say so, and for products
// whose transform fits (ntt_vector_fits), which every width this program
// admits does; both take ntt_vector_mul_work_size limbs of scratch:
// 2 N + M + cr + 14 at most for N transform points (M = N or N / 3) and
// cr coefficients of the result.
void ntt_scalar_mul(limb_t* r, std::size_t rn, const limb_t* a, std::size_t an, const limb_t* b,
                    std::size_t bn, Scratch work);
std::size_t ntt_scalar_mul_work_size(std::size_t rn, std::size_t an, std::size_t bn);
bool ntt_vector_fits(std::size_t rn, std::size_t an, std::size_t bn);
std::size_t ntt_vector_mul_work_size(std::size_t rn, std::size_t an, std::size_t bn);
bool ntt_ifma_available();
void ntt_ifma_mul(limb_t* r, std::size_t rn, const limb_t* a, std::size_t an, const limb_t* b,
                  std::size_t bn, Scratch work);
bool ntt_fma_available();
void ntt_fma_mul(limb_t* r, std::size_t rn, const limb_t* a, std::size_t an, const limb_t* b,
                 std::size_t bn, Scratch work);

// Products mod B^L - 1 on the vector path, at 8 L / 7 points, which must
// be one of its transform lengths (so L is 7 2^j from 56 or 21 2^j from
// 168): half the points of the whole product when only a residue of it is
// wanted. ntt_ifma_wrap_length gives the least such L >= min_limbs when its
// transform is shorter than that of the whole product a * b, 0 otherwise
// (and always 0 where the processor has no IFMA: the FMA path does not
// wrap, and a product mod B^L - 1 there costs a whole product).
std::size_t ntt_ifma_wrap_length(std::size_t min_limbs, std::size_t an, std::size_t bn);
// r[0..L) = (a * b) mod (B^L - 1) for 1 <= an, bn <= L; the value B^L - 1
// itself may come out for zero. r must not overlap a or b. Meant for
// where ntt_ifma_available() (elsewhere a whole product folded stands in).
void ntt_ifma_mul_wrap(limb_t* r, std::size_t L, const limb_t* a, std::size_t an, const limb_t* b,
                       std::size_t bn, Scratch work);
std::size_t ntt_ifma_mul_wrap_work_size(std::size_t L);

}  // namespace limb::detail
