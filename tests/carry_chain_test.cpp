// The word-array add and subtract chains, with the processor's carry flag
// and with the portable code, against GMP's integers: lengths
// around the four-word step, carry and borrow in, unaligned buffers, and the
// result written over either operand.
#include "number/carry_chain.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gmp_oracle.h"
#include "mul_cases.h"

namespace {

using limb::limb_t;

Bytes bytes_of(const std::vector<limb_t>& x) {
  Bytes b(8 * x.size());
  if (!x.empty()) std::memcpy(b.data(), x.data(), b.size());
  return b;
}

// Expected r = a + b + c (or a - b - c) mod B^n and the carry (borrow) out.
// A difference is taken as a + (B^n - 1 - b) + 1 - c, which is never
// negative, its top bit the complement of the borrow.
std::pair<std::vector<limb_t>, limb_t> oracle(bool sub, const std::vector<limb_t>& a,
                                              const std::vector<limb_t>& b, limb_t c) {
  const std::size_t n = a.size();
  Bytes bb = bytes_of(b);
  if (sub)
    for (auto& x : bb) x = static_cast<std::uint8_t>(~x);
  Z za(bytes_of(a)), zb(bb), z;
  mpz_add(z.v, za.v, zb.v);
  mpz_add_ui(z.v, z.v, sub ? 1 - c : c);
  const bool top = mpz_sizeinbase(z.v, 2) > 64 * n && mpz_sgn(z.v);
  std::vector<limb_t> r(n);
  if (n) {
    const Bytes low = z.bytes(8 * n);
    std::memcpy(r.data(), low.data(), low.size());
  }
  return {r, sub ? !top : top};
}

// carry_fixed at a size known only at run time (1..8 words).
template <bool kSub, bool kFlag>
unsigned char fixed_chain(std::size_t n, void* r, const void* a, const void* b, unsigned char c) {
  using limb::chain::carry_fixed;
  switch (n) {
    case 1:
      return carry_fixed<kSub, 1, kFlag>(r, a, b, c);
    case 2:
      return carry_fixed<kSub, 2, kFlag>(r, a, b, c);
    case 3:
      return carry_fixed<kSub, 3, kFlag>(r, a, b, c);
    case 4:
      return carry_fixed<kSub, 4, kFlag>(r, a, b, c);
    case 5:
      return carry_fixed<kSub, 5, kFlag>(r, a, b, c);
    case 6:
      return carry_fixed<kSub, 6, kFlag>(r, a, b, c);
    case 7:
      return carry_fixed<kSub, 7, kFlag>(r, a, b, c);
    default:
      return carry_fixed<kSub, 8, kFlag>(r, a, b, c);
  }
}

template <bool kFlag>
void check_chains(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 31, 64, 257}) {
    for (int shape = 0; shape < kShapes; ++shape) {
      // (no shapes for an empty array)
      const auto a = n ? shaped_limbs(rng, n, shape) : std::vector<limb_t>{};
      const auto b = n ? shaped_limbs(rng, n, shape / 2 + rng() % 5) : std::vector<limb_t>{};
      for (bool sub : {false, true}) {
        for (unsigned char c : {0, 1}) {
          const auto [want, want_out] = oracle(sub, a, b, c);
          // 0: separate result; 1: over a; 2: over b. Each at a byte offset.
          // Up to 8 words, the straight-line chains too (fixed 1).
          for (int alias = 0; alias < 3; ++alias) {
            for (int fixed = 0; fixed < (n >= 1 && n <= 8 ? 2 : 1); ++fixed) {
              const std::size_t off = rng() % 8;
              std::vector<std::uint8_t> ba(8 * n + 8), bb(8 * n + 8), br(8 * n + 8, 0xA5);
              if (n) {  // (an empty vector's data may be null)
                std::memcpy(ba.data() + off, a.data(), 8 * n);
                std::memcpy(bb.data() + off, b.data(), 8 * n);
              }
              std::uint8_t* r = alias == 0   ? br.data() + off
                                : alias == 1 ? ba.data() + off
                                             : bb.data() + off;
              const std::uint8_t* pa = ba.data() + off;
              const std::uint8_t* pb = bb.data() + off;
              const unsigned char out =
                  fixed ? (sub ? fixed_chain<true, kFlag>(n, r, pa, pb, c)
                               : fixed_chain<false, kFlag>(n, r, pa, pb, c))
                        : (sub ? limb::chain::sub_words<kFlag>(r, pa, pb, n, c)
                               : limb::chain::add_words<kFlag>(r, pa, pb, n, c));
              std::vector<limb_t> got(n);
              if (n) std::memcpy(got.data(), r, 8 * n);
              ASSERT_EQ(got, want)
                  << "n=" << n << " sub=" << sub << " c=" << int(c) << " alias=" << alias
                  << " shape=" << shape << " fixed=" << fixed;
              ASSERT_EQ(out, want_out);
              if (alias == 0) {
                for (std::size_t i = 0; i < off; ++i) ASSERT_EQ(br[i], 0xA5);
                for (std::size_t i = off + 8 * n; i < br.size(); ++i) ASSERT_EQ(br[i], 0xA5);
              }
            }
          }
        }
      }
    }
  }
}

TEST(CarryChain, FlagCarryMatchesOracle) { check_chains<limb::chain::kFlagCarry>(21); }
TEST(CarryChain, PortableMatchesOracle) { check_chains<false>(22); }

// A partial word of 0..7 bytes added or subtracted in place, at every byte
// offset, with the bytes around it left alone; the oracle is the sum in a
// 64-bit word, where 8 * bytes bits cannot overflow.
template <bool kFlag>
void check_parts(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (std::size_t bytes = 0; bytes < 8; ++bytes) {
    const std::uint64_t mask = (std::uint64_t{1} << (8 * bytes)) - 1;
    for (int round = 0; round < 64; ++round) {
      // All ones, zero, and random values, so both carry and borrow ripple
      // through every piece.
      const std::uint64_t picks[] = {mask, 0, rng() & mask, 1 & mask};
      const std::uint64_t a = picks[round % 4], b = picks[round / 4 % 4];
      for (bool sub : {false, true}) {
        for (unsigned char c : {0, 1}) {
          const std::size_t off = rng() % 8;
          std::vector<std::uint8_t> d(16, 0xA5), s(16, 0x5A);
          std::memcpy(d.data() + off, &a, bytes);
          std::memcpy(s.data() + off, &b, bytes);
          const unsigned char out =
              sub ? limb::chain::carry_part<true, kFlag>(d.data() + off, s.data() + off, bytes, c)
                  : limb::chain::carry_part<false, kFlag>(d.data() + off, s.data() + off, bytes, c);
          const std::uint64_t full = sub ? a - b - c : a + b + c;
          std::uint64_t got = 0;
          std::memcpy(&got, d.data() + off, bytes);
          ASSERT_EQ(got, full & mask) << bytes << " bytes, sub " << sub << " c " << int(c);
          ASSERT_EQ(out, sub ? (full >> 63) : (full >> (8 * bytes) & 1))
              << bytes << " bytes, sub " << sub << " c " << int(c) << " a " << a << " b " << b;
          for (std::size_t i = 0; i < d.size(); ++i) {
            if (i < off || i >= off + bytes) {
              ASSERT_EQ(d[i], 0xA5) << "byte " << i;
            }
          }
        }
      }
    }
  }
}

TEST(CarryChain, PartialWordsMatchOracle) {
  check_parts<limb::chain::kFlagCarry>(23);
  check_parts<false>(24);
}

}  // namespace
