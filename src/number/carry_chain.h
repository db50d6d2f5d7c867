// Addition and subtraction of word arrays with the carry kept in the
// processor's flag: four words a step, every load of a step before its
// stores, so the result may be the same array as either operand. The words
// are read and written with memcpy, so byte buffers of any alignment work
// as well as limb arrays, at the cost of a plain move on x86-64. A partial
// top word of fewer than 8 bytes goes in pieces that touch only its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define FWCALC_HAVE_ADDCARRY 1
#endif

namespace limb::chain {

// Whether the add-with-carry intrinsics are there; the portable code below
// is kept for other processors and compiled in the tests either way.
#ifdef FWCALC_HAVE_ADDCARRY
constexpr bool kFlagCarry = true;
#else
constexpr bool kFlagCarry = false;
#endif

using word_t = std::uint64_t;

inline word_t load(const void* p) {
  word_t w;
  std::memcpy(&w, p, 8);
  return w;
}
inline void store(void* p, word_t w) { std::memcpy(p, &w, 8); }

// *s = a + b + c (c is 0 or 1); returns the carry out.
template <bool kFlag>
inline unsigned char adc(unsigned char c, word_t a, word_t b, word_t* s) {
#ifdef FWCALC_HAVE_ADDCARRY
  if constexpr (kFlag) {
    unsigned long long t;
    c = _addcarry_u64(c, a, b, &t);
    *s = t;
    return c;
  }
#endif
  word_t x = a + c;
  word_t y = x + b;
  *s = y;
  return static_cast<unsigned char>((x < c) | (y < x));
}

// *d = a - b - c (c is 0 or 1); returns the borrow out.
template <bool kFlag>
inline unsigned char sbb(unsigned char c, word_t a, word_t b, word_t* d) {
#ifdef FWCALC_HAVE_ADDCARRY
  if constexpr (kFlag) {
    unsigned long long t;
    c = _subborrow_u64(c, a, b, &t);
    *d = t;
    return c;
  }
#endif
  word_t y = b + c;
  *d = a - y;
  return static_cast<unsigned char>((y < c) | (a < y));
}

#if defined(__x86_64__) && defined(__GNUC__)
#define FWCALC_HAVE_CHAIN_ASM 1
// `blocks` >= 1 steps of four words, r = a + b + c (or a - b - c with
// `op` "sbb"); the compiler's own code for the intrinsics moves the sums
// through vector registers. The loop counter uses dec, which keeps the
// carry flag intact between steps. The loop starts on a 32-byte boundary,
// so that its speed does not depend on where the code around it ends.
#define FWCALC_CHAIN_ASM(op)                                                                     \
  asm("neg %[c]\n\t"                                                                             \
      ".p2align 5\n"                                                                             \
      "1:\n\t"                                                                                   \
      "mov (%[a]), %[t0]\n\t"                                                                    \
      "mov 8(%[a]), %[t1]\n\t"                                                                   \
      "mov 16(%[a]), %[t2]\n\t"                                                                  \
      "mov 24(%[a]), %[t3]\n\t" op " (%[b]), %[t0]\n\t" op " 8(%[b]), %[t1]\n\t" op              \
      " 16(%[b]), %[t2]\n\t" op                                                                  \
      " 24(%[b]), %[t3]\n\t"                                                                     \
      "mov %[t0], (%[r])\n\t"                                                                    \
      "mov %[t1], 8(%[r])\n\t"                                                                   \
      "mov %[t2], 16(%[r])\n\t"                                                                  \
      "mov %[t3], 24(%[r])\n\t"                                                                  \
      "lea 32(%[a]), %[a]\n\t"                                                                   \
      "lea 32(%[b]), %[b]\n\t"                                                                   \
      "lea 32(%[r]), %[r]\n\t"                                                                   \
      "dec %[n]\n\t"                                                                             \
      "jnz 1b\n\t"                                                                               \
      "mov $0, %k[c]\n\t"                                                                        \
      "setc %b[c]"                                                                               \
      : [r] "+r"(rp), [a] "+r"(ap), [b] "+r"(bp), [n] "+r"(blocks), [c] "+q"(c), [t0] "=&r"(t0), \
        [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3)                                           \
      :                                                                                          \
      : "cc", "memory")

inline unsigned char add_blocks_asm(std::uint8_t* rp, const std::uint8_t* ap,
                                    const std::uint8_t* bp, std::size_t blocks,
                                    unsigned char carry) {
  word_t c = carry, t0, t1, t2, t3;
  FWCALC_CHAIN_ASM("adc");
  return static_cast<unsigned char>(c);
}
inline unsigned char sub_blocks_asm(std::uint8_t* rp, const std::uint8_t* ap,
                                    const std::uint8_t* bp, std::size_t blocks,
                                    unsigned char borrow) {
  word_t c = borrow, t0, t1, t2, t3;
  FWCALC_CHAIN_ASM("sbb");
  return static_cast<unsigned char>(c);
}
#undef FWCALC_CHAIN_ASM
#endif

// r = a + b + c (kSub false) or a - b - c (kSub true) over n words, c the
// carry or borrow in; returns the one out. The two chains differ only in
// the instruction of a step.
template <bool kSub, bool kFlag>
inline unsigned char carry_words(void* r, const void* a, const void* b, std::size_t n,
                                 unsigned char c) {
  auto* rp = static_cast<std::uint8_t*>(r);
  auto* ap = static_cast<const std::uint8_t*>(a);
  auto* bp = static_cast<const std::uint8_t*>(b);
  auto step = [](unsigned char c, word_t x, word_t y, word_t* out) {
    return kSub ? sbb<kFlag>(c, x, y, out) : adc<kFlag>(c, x, y, out);
  };
  std::size_t i = 0;
#ifdef FWCALC_HAVE_CHAIN_ASM
  if (kFlag && n >= 4) {
    c = kSub ? sub_blocks_asm(rp, ap, bp, n / 4, c) : add_blocks_asm(rp, ap, bp, n / 4, c);
    i = n & ~std::size_t{3};
  }
#endif
  for (; i + 4 <= n; i += 4) {
    const std::uint8_t* x = ap + 8 * i;
    const std::uint8_t* y = bp + 8 * i;
    word_t a0 = load(x), a1 = load(x + 8), a2 = load(x + 16), a3 = load(x + 24);
    word_t b0 = load(y), b1 = load(y + 8), b2 = load(y + 16), b3 = load(y + 24);
    word_t s0, s1, s2, s3;
    c = step(c, a0, b0, &s0);
    c = step(c, a1, b1, &s1);
    c = step(c, a2, b2, &s2);
    c = step(c, a3, b3, &s3);
    std::uint8_t* z = rp + 8 * i;
    store(z, s0);
    store(z + 8, s1);
    store(z + 16, s2);
    store(z + 24, s3);
  }
  for (; i < n; ++i) {
    word_t s;
    c = step(c, load(ap + 8 * i), load(bp + 8 * i), &s);
    store(rp + 8 * i, s);
  }
  return c;
}

// r = a + b + carry over n words (8n bytes each); returns the carry out.
// r may be the same buffer as a or b, but must not overlap them otherwise.
template <bool kFlag = kFlagCarry>
inline unsigned char add_words(void* r, const void* a, const void* b, std::size_t n,
                               unsigned char carry) {
  return carry_words<false, kFlag>(r, a, b, n, carry);
}

// r = a - b - borrow over n words; returns the borrow out. Aliasing as for
// add_words.
template <bool kFlag = kFlagCarry>
inline unsigned char sub_words(void* r, const void* a, const void* b, std::size_t n,
                               unsigned char borrow) {
  return carry_words<true, kFlag>(r, a, b, n, borrow);
}

// r = a + b + c (kSub false) or a - b - c (kSub true) over kWords words,
// 1 <= kWords <= 8, in straight-line code: for numbers of up to 64 bytes,
// where a loop's setup would cost as much as the words. Aliasing as for
// add_words. On x86-64 one adc or sbb a word in assembly, as the
// compiler's code for the intrinsics gathers the words into vector
// registers through the stack; elsewhere the portable steps, unrolled.
template <bool kSub, std::size_t kWords, bool kFlag = kFlagCarry>
inline unsigned char carry_fixed(void* r, const void* a, const void* b, unsigned char c) {
  static_assert(kWords >= 1 && kWords <= 8);
  auto* rp = static_cast<std::uint8_t*>(r);
  auto* ap = static_cast<const std::uint8_t*>(a);
  auto* bp = static_cast<const std::uint8_t*>(b);
  if constexpr (kWords > 4) {
    c = carry_fixed<kSub, 4, kFlag>(rp, ap, bp, c);
    return carry_fixed<kSub, kWords - 4, kFlag>(rp + 32, ap + 32, bp + 32, c);
  }
#ifdef FWCALC_HAVE_CHAIN_ASM
  if constexpr (kFlag && kWords <= 4) {
    // Each word is loaded, combined and stored before the next is loaded,
    // so r may be a or b; the moves leave the carry flag alone.
#define FWCALC_STEP(op, off) \
  "mov " off "(%[a]), %[t]\n\t" op " " off "(%[b]), %[t]\n\tmov %[t], " off "(%[r])\n\t"
#define FWCALC_FIXED_ASM(op, steps)            \
  asm("add $255, %b[c]\n\t" steps "setc %b[c]" \
      : [c] "+q"(c), [t] "=&r"(t)              \
      : [r] "r"(rp), [a] "r"(ap), [b] "r"(bp)  \
      : "cc", "memory")
#define FWCALC_FIXED(op)                                                                   \
  if constexpr (kWords == 1) {                                                             \
    FWCALC_FIXED_ASM(op, FWCALC_STEP(op, "0"));                                            \
  } else if constexpr (kWords == 2) {                                                      \
    FWCALC_FIXED_ASM(op, FWCALC_STEP(op, "0") FWCALC_STEP(op, "8"));                       \
  } else if constexpr (kWords == 3) {                                                      \
    FWCALC_FIXED_ASM(op, FWCALC_STEP(op, "0") FWCALC_STEP(op, "8") FWCALC_STEP(op, "16")); \
  } else {                                                                                 \
    FWCALC_FIXED_ASM(op, FWCALC_STEP(op, "0") FWCALC_STEP(op, "8") FWCALC_STEP(op, "16")   \
                             FWCALC_STEP(op, "24"));                                       \
  }
    word_t t;
    if constexpr (kSub) {
      FWCALC_FIXED("sbb")
    } else {
      FWCALC_FIXED("adc")
    }
#undef FWCALC_FIXED
#undef FWCALC_FIXED_ASM
#undef FWCALC_STEP
    return c;
  }
#endif
  for (std::size_t i = 0; i < kWords; ++i) {
    word_t s;
    c = kSub ? sbb<kFlag>(c, load(ap + 8 * i), load(bp + 8 * i), &s)
             : adc<kFlag>(c, load(ap + 8 * i), load(bp + 8 * i), &s);
    store(rp + 8 * i, s);
  }
  return c;
}

// One piece of kBytes (4, 2 or 1) of a partial top word: d = d + s + c or
// d - s - c where d lies, returning the carry or borrow out. The
// instruction that adds into memory matters: a number stored in 1- and
// 2-byte pieces and loaded again by the next call reaches that load far
// later than a whole word does, while a read-modify-write of memory chains
// from call to call as quickly as whole words.
template <bool kSub, std::size_t kBytes, bool kFlag>
inline unsigned char carry_piece(std::uint8_t* d, const std::uint8_t* s, unsigned char c) {
  using T = std::conditional_t<kBytes == 4, std::uint32_t,
                               std::conditional_t<kBytes == 2, std::uint16_t, std::uint8_t>>;
  static_assert(sizeof(T) == kBytes);
  T y;
  std::memcpy(&y, s, kBytes);
#ifdef FWCALC_HAVE_CHAIN_ASM
  if constexpr (kFlag) {
    // As an array of bytes the operand tells the compiler exactly which
    // bytes change, whatever d's alignment.
    auto& mem = *reinterpret_cast<std::uint8_t(*)[kBytes]>(d);
    if constexpr (kSub) {
      asm("add $255, %b[c]\n\tsbb %[y], %[d]\n\tsetc %b[c]"
          : [d] "+m"(mem), [c] "+q"(c)
          : [y] "r"(y)
          : "cc");
    } else {
      asm("add $255, %b[c]\n\tadc %[y], %[d]\n\tsetc %b[c]"
          : [d] "+m"(mem), [c] "+q"(c)
          : [y] "r"(y)
          : "cc");
    }
    return c;
  }
#endif
  T x;
  std::memcpy(&x, d, kBytes);
  const word_t r = kSub ? word_t{x} - (word_t{y} + c) : word_t{x} + (word_t{y} + c);
  const auto out = static_cast<T>(r);
  std::memcpy(d, &out, kBytes);
  // A difference below zero wraps, setting the top bit of the word.
  return static_cast<unsigned char>(kSub ? r >> 63 : r >> (8 * kBytes));
}

// d = d + s + c (kSub false) or d - s - c (kSub true) over `bytes` < 8
// bytes, a number narrower than a word or the partial top word of one;
// returns the carry or borrow out. Not a byte beyond them is read or
// written: they go in pieces of 4, 2 and 1 bytes, lowest first, chosen by
// the bits of `bytes`, which costs less than a jump to code for each size.
template <bool kSub, bool kFlag = kFlagCarry>
inline unsigned char carry_part(void* dst, const void* src, std::size_t bytes, unsigned char c) {
  auto* d = static_cast<std::uint8_t*>(dst);
  auto* s = static_cast<const std::uint8_t*>(src);
  if (bytes & 4) c = carry_piece<kSub, 4, kFlag>(d, s, c);
  if (bytes & 2) c = carry_piece<kSub, 2, kFlag>(d + (bytes & 4), s + (bytes & 4), c);
  if (bytes & 1) c = carry_piece<kSub, 1, kFlag>(d + (bytes & 6), s + (bytes & 6), c);
  return c;
}

}  // namespace limb::chain
