// The multiplication algorithms behind limb::mul and limb::mullo; the
// sizes at which the dispatch in mul.cpp switches between them are in
// tuning.h. Every routine
// takes its scratch from the caller (`work`, sized by the matching
// *_work_size function) so that one top-level call allocates at most once.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/scratch.h"
#include "number/tuning.h"

namespace limb::detail {

// r[0..n) += carry (0 or 1), in place; returns the carry out of the top.
// Stops where the carry dies, nearly always at once: the splits add a carry
// into the rest of a product after each piece, and add_1 would walk all of
// it every time.
inline limb_t carry_into(limb_t* r, std::size_t n, limb_t carry) {
  for (std::size_t i = 0; carry != 0 && i < n; ++i) carry = ++r[i] == 0;
  return carry;
}
// r[0..n) += v (any limb), in place, stopping where the carry dies; returns
// the carry out of the top.
inline limb_t add_limb_into(limb_t* r, std::size_t n, limb_t v) {
  if (n == 0) return v;
  r[0] += v;
  return r[0] < v ? carry_into(r + 1, n - 1, 1) : 0;
}
// r[0..n) -= borrow (0 or 1), in place, likewise; returns the borrow out.
inline limb_t borrow_from(limb_t* r, std::size_t n, limb_t borrow) {
  for (std::size_t i = 0; borrow != 0 && i < n; ++i) borrow = r[i]-- == 0;
  return borrow;
}

// Schoolbook rows (mul_basecase.cpp), which need no scratch:
// r[0..an+bn) = a * b, an >= bn >= 1; r must not overlap a or b.
void mul_basecase(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn);
// r[0..n) = (a * b) mod B^n for 1 <= bn <= an <= n and an + bn > n.
void mullo_basecase(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                    std::size_t n);
// The same two in portable C, which the two above use when the processor
// lacks the instructions of mul_adx.h.
void mul_basecase_portable(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b,
                           std::size_t bn);
void mullo_basecase_portable(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b,
                             std::size_t bn, std::size_t n);

// r[0..2n) = a^2, n >= 1, by schoolbook squaring (mul_sqr.cpp), which forms
// each cross product once; r must not overlap a. The portable one is what
// the other uses without the instructions of mul_adx.h.
void sqr_basecase(limb_t* r, const limb_t* a, std::size_t n);
void sqr_basecase_portable(limb_t* r, const limb_t* a, std::size_t n);

// r[0..2n) = a * b, both n limbs, by Karatsuba down to schoolbook.
void karatsuba_mul_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work);
std::size_t karatsuba_mul_n_work_size(std::size_t n);
// r[0..2n) = a^2 in the same way, with the same scratch.
void karatsuba_sqr_n(limb_t* r, const limb_t* a, std::size_t n, Scratch work);

// r[0..2n) = a * b, both n limbs, by Toom-3 down to Karatsuba.
void toom3_mul_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work);
std::size_t toom3_mul_n_work_size(std::size_t n);
// r[0..2n) = a^2 in the same way, with the same scratch.
void toom3_sqr_n(limb_t* r, const limb_t* a, std::size_t n, Scratch work);

// r[0..2n) = a * b, both n limbs, by Toom-4 down to Toom-3: the entry
// point for balanced products below the transforms.
void toom4_mul_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, Scratch work);
std::size_t toom4_mul_n_work_size(std::size_t n);
// r[0..2n) = a^2 in the same way, with the same scratch.
void toom4_sqr_n(limb_t* r, const limb_t* a, std::size_t n, Scratch work);

// r[0..an+bn) = a * b for an > bn by Toom-3x2 (a in three pieces, b in
// two), where toom32_fits(an, bn): then both of b's pieces and the top
// piece of a are non-empty. The point products go back through mul.
bool toom32_fits(std::size_t an, std::size_t bn);
void toom32_mul(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                Scratch work);
std::size_t toom32_mul_work_size(std::size_t an, std::size_t bn, TransformPath path);

// r[0..an+bn) = a * b for an > bn by Toom-4x2 (a in four pieces, b in
// two), where toom42_fits(an, bn): then both of b's pieces and the top
// piece of a are non-empty. The point products go back through mul.
bool toom42_fits(std::size_t an, std::size_t bn);
void toom42_mul(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                Scratch work);
std::size_t toom42_mul_work_size(std::size_t an, std::size_t bn, TransformPath path);

// r[0..rn) = the low rn limbs of a * b by three-prime transforms on
// work.path(), where rn <= an + bn and an, bn >= 1. r must not overlap a
// or b. work: ntt_mul_path_work_size(work.path(), rn, an, bn) (ntt.h).
void ntt_mul(limb_t* r, std::size_t rn, const limb_t* a, std::size_t an, const limb_t* b,
             std::size_t bn, Scratch work);

}  // namespace limb::detail
