// The work of a vector transform product around its passes, written once
// for both vector paths (ntt_ifma.cpp, ntt_avx2.cpp): one prime at a time,
// the prime's tables, the operands' forward transforms (whole, in pieces
// when lean, or prepared beforehand), the pointwise product, the backward
// transform, the residues kept for Garner's method, and the join. A path
// supplies what depends on its registers through the type P, as it does
// the passes for TransformShape<P>; its file instantiates VectorDriver<P>
// where the path's own functions carry their instruction-set attributes.
//
// Beyond the passes of TransformShape, P supplies (c a Ctx, E = P::Elem,
// every E buffer 64-byte aligned and a multiple of 8 long):
//   Tables                      a prime's tables: .fwd and .inv, Table each
//   make_ctx(p)                 the Ctx of prime p
//   prime_setup(i, pl, store, tb, c)  -> the root of order pl.N mod
//       kPrime[i]; tb's forward tables made in store[0..table_words(pl))
//   to_inverse(tb, pl, c)       tb.inv ready (the forward ones may go)
//   load_coefficients(f, n, a, bytes, count, c)  f[0..n) = the first
//       `count` coefficients of the `bytes` bytes at a, reduced, then zeros
//       (at most up to round8(count): the first pass reads no further)
//   coef_reader(a, bytes, count, c), first_level_half(g, h, which, cr, c),
//   fwd_radix3_block(g, M, r, cr, x0s, root, c)  pieces of an operand's
//       transform straight from its coefficients (lean transforms)
//   pointwise(f, g, n, N, c)    f = f g for n points of an N-point
//       transform (g may be f)
//   inv_radix3(f, M, root, c)   the inverse of fwd_radix3 but for the
//       factor 3
//   take_residues(out, f, n, N, c)  out[0..n) = the coefficients mod p in
//       [0, p), from the backward transform's f (out may be f itself): the
//       factor N that the pointwise product left in, if any, divided out
//   park_residues(r, x, cr)     as park_residues of ntt_common.h
//   garner_join(r, rn, last, r1, f, cr)  Garner's digits y1 and y2 of the
//       residues parked in r, r1 and f (which it may overwrite), and the
//       join of ntt_common.h of the coefficients they give.
#pragma once

#include <algorithm>
#include <cstddef>

#include "number/limbs.h"
#include "number/ntt_common.h"
#include "number/scratch.h"

namespace limb::detail::vector_ntt {

template <class P>
struct VectorDriver {
  using E = typename P::Elem;
  using Ctx = typename P::Ctx;
  using Table = typename P::Table;
  using Shape = TransformShape<P>;

  // The scratch is limbs; a path's elements live in them (doubles, for
  // the AVX2 path), 64-byte aligned like them.
  static E* elems(u64* w) { return reinterpret_cast<E*>(w); }

  // out[i N .. (i + 1) N) = the forward transform of b's pl.cb
  // coefficients mod kPrime[i]: what convolve takes as `prepared`.
  static void transform_factor(const Plan& pl, u64* out, const limb_t* b, std::size_t bn,
                               Scratch work) {
    const std::size_t N = pl.N, M = pl.M;
    const std::size_t skip = align_scratch(work);
    E* store = elems(work.take(table_words(pl)));
    work.take(7 - skip);
    for (int i = 0; i < 3; ++i) {
      const Ctx c = P::make_ctx(kPrime[i]);
      typename P::Tables tb;
      const u64 root = P::prime_setup(i, pl, store, tb, c);
      E* g = elems(out + i * N);
      P::load_coefficients(g, N, b, 8 * bn, pl.cb, c);
      Shape::transform(g, N, M, round8(pl.cb), root, tb.fwd, c);
    }
  }

  // f = f times the transform of b's coefficients, made a piece at a time
  // in g (piece_points(pl) words): lean transforms. `spare` words after g
  // are free (the second prime's residues' room, before it holds them):
  // where they hold the first third of the coefficients, the thirds read it
  // there.
  static void multiply_by_pieces(E* f, E* g, std::size_t spare, const Plan& pl, const limb_t* b,
                                 std::size_t bn, u64 root, const Table& t, const Ctx& c) {
    const std::size_t N = pl.N, M = pl.M;
    const auto cr = P::coef_reader(b, 8 * bn, pl.cb, c);
    if (N == M) {
      const std::size_t h = N / 2;
      for (std::size_t which = 0; which < 2; ++which) {
        P::first_level_half(g, h, which, cr, c);
        Shape::forward(g, h, which, t, c);  // block `which` of the second level
        P::pointwise(f + which * h, g, h, N, c);
      }
      return;
    }
    const E* x0s = nullptr;
    if (spare >= M) {
      P::load_coefficients(g + M, M, b, 8 * bn, std::min(pl.cb, M), c);
      x0s = g + M;
    }
    for (int r = 0; r < 3; ++r) {
      P::fwd_radix3_block(g, M, r, cr, x0s, root, c);
      Shape::forward(g, M, 0, t, c);
      P::pointwise(f + r * M, g, M, N, c);
    }
  }

  // The cyclic convolution of pl.N points of a's and b's coefficients,
  // joined into r[0..rn) from bit 0; returns the carry out of bit 56 pl.cr.
  // b's transforms come from `prepared` when it is given.
  static TopCarry convolve(const Plan& pl, limb_t* r, std::size_t rn, const limb_t* a,
                           std::size_t an, const limb_t* b, std::size_t bn, const u64* prepared,
                           Scratch work) {
    const std::size_t N = pl.N, M = pl.M, c8 = round8(pl.cr);
    const bool square = !prepared && a == b && an == bn;
    an = std::min(an, rn);
    bn = std::min(bn, rn);
    const std::size_t skip = align_scratch(work);
    u64* fu = work.take(N);  // the transform, then the residues as integers
    E* f = elems(fu);
    E* store = elems(work.take(table_words(pl)));
    E* g = prepared ? nullptr : elems(work.take(piece_points(pl)));
    u64* r1 = work.take(c8);  // right after g: see whole_b
    work.take(7 - skip);  // the rest of the allowance: the size is exact wherever the block lies
    u64 last = 0;
    for (int i = 0; i < 3; ++i) {
      const Ctx c = P::make_ctx(kPrime[i]);
      typename P::Tables tb;
      const u64 root = P::prime_setup(i, pl, store, tb, c);
      P::load_coefficients(f, N, a, 8 * an, pl.ca, c);
      Shape::transform(f, N, M, round8(pl.ca), root, tb.fwd, c);
      if (square || prepared) {
        P::pointwise(f, square ? f : reinterpret_cast<const E*>(prepared + i * N), N, N, c);
      } else if (!whole_b(pl, i)) {
        multiply_by_pieces(f, g, i < 2 ? c8 : 0, pl, b, bn, root, tb.fwd, c);
      } else {
        P::load_coefficients(g, N, b, 8 * bn, pl.cb, c);
        Shape::transform(g, N, M, round8(pl.cb), root, tb.fwd, c);
        P::pointwise(f, g, N, N, c);
      }
      P::to_inverse(tb, pl, c);
      Shape::inverse_all(f, N, M, tb.inv, c);
      if (N != M) P::inv_radix3(f, M, root, c);
      P::take_residues(i == 1 ? r1 : fu, f, c8, N, c);
      if (i == 0) last = P::park_residues(r, fu, pl.cr);
    }
    return P::garner_join(r, rn, last, r1, fu, pl.cr);
  }
};

}  // namespace limb::detail::vector_ntt
