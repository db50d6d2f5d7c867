// The multiplication algorithms behind limb::mul and limb::mullo, and the
// sizes at which the dispatch in mul.cpp switches between them. Every routine
// takes its scratch from the caller (`work`, sized by the matching
// *_work_size function) so that one top-level call allocates at most once.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/scratch.h"

namespace limb::detail {

// Below this many limbs (the smaller operand) schoolbook multiplication wins.
constexpr std::size_t kKaratsubaThreshold = 28;
// From this many limbs a schoolbook square forms each cross product once;
// below it the rows' extra pass costs more than the products it saves.
constexpr std::size_t kSqrRowsThreshold = 8;
// Below this many limbs a square is done by schoolbook rows, which cost
// half a product's.
constexpr std::size_t kSqrKaratsubaThreshold = 40;
// From this many limbs a balanced product splits in three (Toom-3) rather
// than in two.
constexpr std::size_t kToom3Threshold = 160;
// From this many limbs of the smaller operand b an unbalanced product
// splits as Toom-3x2 where a is at least 1.4 times as long as b (b short
// beside a), and from kToom32Threshold where a is at least 1.25 times as
// long (mul.cpp says for which shapes).
constexpr std::size_t kToom32ShortThreshold = 40;
constexpr std::size_t kToom32Threshold = 56;
// From this many limbs (the smaller operand) a product with a about twice
// as long as b splits as Toom-4x2 (mul.cpp says for which shapes).
constexpr std::size_t kToom42Threshold = 56;
// From this many limbs a balanced product splits in four (Toom-4).
constexpr std::size_t kToom4Threshold = 220;
// Below this many limbs a low-half product is done by truncated schoolbook.
constexpr std::size_t kMulloKaratsubaThreshold = 40;
// From this many limbs (the smaller operand) the number-theoretic transform
// beats Karatsuba.
constexpr std::size_t kNttThreshold = 1600;
// The same for low-half products, where Mulders' split saves a fifth of the
// Karatsuba work and the transform saves nothing.
constexpr std::size_t kMulloNttThreshold = 1800;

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
std::size_t toom32_mul_work_size(std::size_t an, std::size_t bn);

// r[0..an+bn) = a * b for an > bn by Toom-4x2 (a in four pieces, b in
// two), where toom42_fits(an, bn): then both of b's pieces and the top
// piece of a are non-empty. The point products go back through mul.
bool toom42_fits(std::size_t an, std::size_t bn);
void toom42_mul(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                Scratch work);
std::size_t toom42_mul_work_size(std::size_t an, std::size_t bn);

// r[0..rn) = the low rn limbs of a * b by three-prime transforms, where
// rn <= an + bn and an, bn >= 1. r must not overlap a or b.
void ntt_mul(limb_t* r, std::size_t rn, const limb_t* a, std::size_t an, const limb_t* b,
             std::size_t bn, Scratch work);
std::size_t ntt_mul_work_size(std::size_t rn, std::size_t an, std::size_t bn);

}  // namespace limb::detail
