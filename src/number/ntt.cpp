// The choice among the three transform paths of ntt.h (the scalar one of
// ntt_scalar.cpp, the vector ones of ntt_avx2.cpp and ntt_ifma.cpp), their
// thresholds on this processor, and the factors transformed once.
#include "number/ntt.h"

#include <algorithm>
#include <cstdint>

#include "number/mul_internal.h"
#include "number/ntt_common.h"

namespace limb::detail {

namespace {

// The vector path's convolution; `path` is avx2 or ifma.
vector_ntt::TopCarry vector_convolve(TransformPath path, const vector_ntt::Plan& pl, limb_t* r,
                                     std::size_t rn, const limb_t* a, std::size_t an,
                                     const limb_t* b, std::size_t bn,
                                     const vector_ntt::u64* prepared, Scratch work) {
  // Any path other than ifma goes to avx2 here, so callers must have ruled out scalar first. A
  // null `prepared` means b is transformed within the call.
  return path == TransformPath::ifma
             ? vector_ntt::ifma_convolve(pl, r, rn, a, an, b, bn, prepared, work)
             : vector_ntt::avx2_convolve(pl, r, rn, a, an, b, bn, prepared, work);
}

}  // namespace

bool transform_path_available(TransformPath path) {
  // The two vector paths depend on the processor; the default case is the scalar path, which needs
  // no check.
  switch (path) {
    case TransformPath::ifma:
      return ntt_ifma_available();
    case TransformPath::avx2:
      return ntt_avx2_available();
    default:
      return true;
  }
}

TransformPath best_transform_path() {
  // The order of the tests is the order of preference, so a processor with both vector paths gets
  // ifma.
  if (ntt_ifma_available()) return TransformPath::ifma;
  return ntt_avx2_available() ? TransformPath::avx2 : TransformPath::scalar;
}

void ntt_mul_path(TransformPath path, limb_t* r, std::size_t rn, const limb_t* a, std::size_t an,
                  const limb_t* b, std::size_t bn, Scratch work) {
  // A vector path falls back to scalar when the transform does not fit. ntt_mul_path_work_size
  // makes the same test, and the two must stay alike or the scratch would be sized for the other
  // path.
  if (path != TransformPath::scalar && ntt_vector_fits(rn, an, bn)) {
    // The returned top carry is dropped, since nothing past r[0..rn) is wanted; ntt_mul_wrap_path
    // has to fold it back in.
    vector_convolve(path, vector_ntt::make_plan(rn, an, bn), r, rn, a, an, b, bn, nullptr, work);
  } else {
    ntt_scalar_mul(r, rn, a, an, b, bn, work);
  }
}

std::size_t ntt_mul_path_work_size(TransformPath path, std::size_t rn, std::size_t an,
                                   std::size_t bn) {
  if (path != TransformPath::scalar && ntt_vector_fits(rn, an, bn)) {
    return ntt_vector_mul_work_size(rn, an, bn);
  }
  return ntt_scalar_mul_work_size(rn, an, bn);
}

void ntt_mul(limb_t* r, std::size_t rn, const limb_t* a, std::size_t an, const limb_t* b,
             std::size_t bn, Scratch work) {
  ntt_mul_path(work.path(), r, rn, a, an, b, bn, work);
}

std::size_t ntt_wrap_length_path(TransformPath path, std::size_t min_limbs, std::size_t max_limbs,
                                 std::size_t an, std::size_t bn) {
  if (std::min(an, bn) < limb::ntt_threshold(path)) return 0;
  std::size_t L = 0;
  if (path == TransformPath::scalar) {
    L = ntt_scalar_wrap_length(min_limbs, an, bn);
  } else {
    L = vector_ntt::wrap_length(min_limbs, an, bn);
    // L is tested first so that no plan is made for length 0. The plan takes both operands at
    // their full L limbs, and a transform whose M passes 2^kMaxLog points counts as no wrap
    // length.
    if (L && vector_ntt::wrap_plan(L, L, L).M > (std::size_t{1} << vector_ntt::kMaxLog)) L = 0;
  }
  return L <= max_limbs ? L : 0;
}

void ntt_mul_wrap_path(TransformPath path, limb_t* r, std::size_t L, const limb_t* a,
                       std::size_t an, const limb_t* b, std::size_t bn, Scratch work) {
  // Unlike ntt_mul_path, this has no fallback to scalar: the paths wrap at different lengths (56
  // limbs suits the vector ones but is no power of two), so L must be one that `path` itself wraps
  // at.
  if (path == TransformPath::scalar) {
    ntt_scalar_mul_wrap(r, L, a, an, b, bn, work);
    return;
  }
  // B^L = 1: what passed the top comes back in at the bottom.
  vector_ntt::fold_top(
      r, L,
      vector_convolve(path, vector_ntt::wrap_plan(L, an, bn), r, L, a, an, b, bn, nullptr, work));
}

std::size_t ntt_mul_wrap_path_work_size(TransformPath path, std::size_t L) {
  // Planned for operands of L limbs each, the longest allowed, so the size does not depend on an
  // and bn.
  return path == TransformPath::scalar
             ? ntt_scalar_mul_wrap_work_size(L)
             : vector_ntt::convolve_work_size(vector_ntt::wrap_plan(L, L, L));
}

void ntt_mul_wrap(limb_t* r, std::size_t L, const limb_t* a, std::size_t an, const limb_t* b,
                  std::size_t bn, Scratch work) {
  ntt_mul_wrap_path(work.path(), r, L, a, an, b, bn, work);
}

// Prepared factors. The transforms of b serve a product whose own plan has
// the same length and no more coefficients of a or of the result: its
// terms a_i b_j, i + j < ca + cb - 1 <= N, still do not wrap, and those of
// b's coefficients past what it keeps land beyond its result.

namespace {

bool keeps_transforms(TransformPath path) {
  return path != TransformPath::scalar && transform_path_available(path);
}

void prepare_plan(TransformPath path, PreparedFactor& pf, limb_t* store, const vector_ntt::Plan& pl,
                  const limb_t* b, std::size_t bn, Scratch work) {
  pf.points = pl.N;
  pf.ca = pl.ca;
  pf.cb = pl.cb;
  pf.cr = pl.cr;
  const auto addr = reinterpret_cast<std::uintptr_t>(store);
  // Skips to the next 64-byte boundary, counted in 8-byte limbs: an address 24 past one gives (64
  // - 24) / 8 = 5 limbs, and the outer % 64 turns a full 64 into 0 when the store is aligned
  // already. At most 7 limbs are skipped.
  limb_t* out = store + ((64 - addr % 64) % 64) / 8;
  pf.transforms = out;
  if (path == TransformPath::ifma) {
    vector_ntt::ifma_transform_factor(pl, out, b, bn, work);
  } else {
    vector_ntt::avx2_transform_factor(pl, out, b, bn, work);
  }
}

}  // namespace

std::size_t ntt_prepare_size(TransformPath path, std::size_t rn, std::size_t an, std::size_t bn) {
  // N words for each of three primes, plus the 7 limbs that prepare_plan may skip to align them.
  return keeps_transforms(path) ? 3 * vector_ntt::make_plan(rn, an, bn).N + 7 : 0;
}

std::size_t ntt_prepare_work_size(TransformPath path, std::size_t rn, std::size_t an,
                                  std::size_t bn) {
  return keeps_transforms(path)
             ? vector_ntt::transform_factor_work_size(vector_ntt::make_plan(rn, an, bn))
             : 0;
}

void ntt_prepare(TransformPath path, PreparedFactor& pf, limb_t* store, std::size_t rn,
                 std::size_t an, const limb_t* b, std::size_t bn, Scratch work) {
  // The null last field marks a factor without transforms, and ntt_mul_prepared tests it. The
  // pointer b is kept in every case, for products that have to use the plain operand.
  pf = PreparedFactor{path, b, bn, rn, an, 0, 0, 0, 0, nullptr};
  if (keeps_transforms(path)) {
    // Limbs of b from rn on cannot reach the low rn limbs of a product, so they are not
    // transformed; pf.bn still holds the full length.
    prepare_plan(path, pf, store, vector_ntt::make_plan(rn, an, bn), b, std::min(bn, rn), work);
  }
}

void ntt_mul_prepared(limb_t* r, std::size_t rn, const limb_t* a, std::size_t an,
                      const PreparedFactor& pf, Scratch work) {
  if (pf.transforms && ntt_vector_fits(rn, an, pf.bn)) {
    vector_ntt::Plan pl = vector_ntt::make_plan(rn, an, pf.bn);
    if (pl.N == pf.points && pl.ca <= pf.ca && pl.cr <= pf.cr) {
      // The plan must describe the stored transforms, which hold pf.cb coefficients of b, whatever
      // count this product's own shape gave.
      pl.cb = pf.cb;
      vector_convolve(pf.path, pl, r, rn, a, an, pf.b, pf.bn, pf.transforms, work);
      return;
    }
  }
  // Reached without transforms or when the shape does not match them: b is multiplied as a plain
  // operand, which may still take a vector path.
  ntt_mul_path(pf.path, r, rn, a, an, pf.b, pf.bn, work);
}

}  // namespace limb::detail
