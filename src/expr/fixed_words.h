// Unsigned integers of a fixed number of 64-bit words, modulo 2^(64 N), as
// values with the usual operators: what the evaluator's quick path needs to
// keep numbers of a few words in registers and on the stack instead of in
// byte buffers. The words are least significant first, so the object's
// bytes are the number's bytes as the num_* routines take them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "number/num.h"

template <std::size_t N>
struct FixedWords {
  static_assert(N >= 2 && N <= 64);
  std::uint64_t w[N];

  constexpr FixedWords() : w{} {}
  constexpr FixedWords(std::uint64_t v) : w{v} {}  // NOLINT: the implicit widening is the point

  // All ones in the low `bytes` bytes (bytes <= 8 N), zero above.
  static FixedWords low_bytes_mask(std::size_t bytes) {
    FixedWords m;
    for (std::size_t i = 0; i < N; ++i) {
      m.w[i] = num_word_mask(static_cast<std::int64_t>(bytes) - static_cast<std::int64_t>(8 * i));
    }
    return m;
  }

  friend FixedWords operator+(const FixedWords& a, const FixedWords& b) {
    FixedWords r;
    unsigned __int128 carry = 0;
    for (std::size_t i = 0; i < N; ++i) {
      carry += static_cast<unsigned __int128>(a.w[i]) + b.w[i];
      r.w[i] = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
    return r;
  }

  friend FixedWords operator-(const FixedWords& a, const FixedWords& b) {
    FixedWords r;
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < N; ++i) {
      const std::uint64_t d = a.w[i] - b.w[i];
      r.w[i] = d - borrow;
      borrow = (a.w[i] < b.w[i]) | (d < borrow);
    }
    return r;
  }

  // How many words up to the highest non-zero one.
  std::size_t used() const {
    std::size_t n = N;
    while (n > 0 && w[n - 1] == 0) --n;
    return n;
  }

  // The low N words of the product. A row per word of the shorter factor
  // (a literal is mostly one or two words), each stopping at the top word.
  friend FixedWords operator*(const FixedWords& a, const FixedWords& b) {
    const std::size_t an = a.used(), bn = b.used();
    const bool b_shorter = bn <= an;
    const FixedWords& rows = b_shorter ? b : a;
    const FixedWords& other = b_shorter ? a : b;
    const std::size_t other_n = b_shorter ? an : bn;
    FixedWords r;
    // Each row covers the other factor's words in use and leaves its carry
    // in the word above them, which no row has reached yet. Up to four
    // words, rows to the top word unroll whole and cost less.
    for (std::size_t i = 0, n = b_shorter ? bn : an; i < n; ++i) {
      std::uint64_t carry = 0;
      const std::size_t end = N <= 4 || i + other_n >= N ? N : i + other_n;
      for (std::size_t j = i; j < end; ++j) {
        const unsigned __int128 p =
            static_cast<unsigned __int128>(rows.w[i]) * other.w[j - i] + r.w[j] + carry;
        r.w[j] = static_cast<std::uint64_t>(p);
        carry = static_cast<std::uint64_t>(p >> 64);
      }
      if (end < N) r.w[end] = carry;
    }
    return r;
  }

  friend FixedWords operator*(const FixedWords& a, std::uint64_t b) {
    FixedWords r;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < N; ++i) {
      const unsigned __int128 p = static_cast<unsigned __int128>(a.w[i]) * b + carry;
      r.w[i] = static_cast<std::uint64_t>(p);
      carry = static_cast<std::uint64_t>(p >> 64);
    }
    return r;
  }

  // *this = *this * m + c, where every word from `words` up is zero (words
  // >= 1); returns how many words may now be non-zero. Only those words are
  // multiplied: a literal read a piece at a time grows from one word.
  std::size_t mul_small_add(std::size_t words, std::uint64_t m, std::uint64_t c) {
    for (std::size_t i = 0; i < words; ++i) {
      const unsigned __int128 p = static_cast<unsigned __int128>(w[i]) * m + c;
      w[i] = static_cast<std::uint64_t>(p);
      c = static_cast<std::uint64_t>(p >> 64);
    }
    if (words == N) return N;
    w[words] = c;
    return words + 1;
  }

  // Division is rare in the quick path; the library routine does it, at the
  // dividend's own size: the words above it are zero in the quotient too.
  // The divisor must not be zero.
  friend FixedWords operator/(const FixedWords& a, const FixedWords& b) {
    const std::size_t n = a.used();
    FixedWords q = a, rem;
    if (b.used() > n) return FixedWords{};
    num_divmod(reinterpret_cast<std::uint8_t*>(q.w), reinterpret_cast<const std::uint8_t*>(b.w),
               reinterpret_cast<std::uint8_t*>(rem.w), static_cast<std::int32_t>(8 * n));
    return q;
  }

  friend FixedWords operator&(const FixedWords& a, const FixedWords& b) {
    FixedWords r;
    for (std::size_t i = 0; i < N; ++i) r.w[i] = a.w[i] & b.w[i];
    return r;
  }
  friend FixedWords operator|(const FixedWords& a, const FixedWords& b) {
    FixedWords r;
    for (std::size_t i = 0; i < N; ++i) r.w[i] = a.w[i] | b.w[i];
    return r;
  }
  friend FixedWords operator~(const FixedWords& a) {
    FixedWords r;
    for (std::size_t i = 0; i < N; ++i) r.w[i] = ~a.w[i];
    return r;
  }
  friend bool operator!=(const FixedWords& a, const FixedWords& b) {
    std::uint64_t diff = 0;
    for (std::size_t i = 0; i < N; ++i) diff |= a.w[i] ^ b.w[i];
    return diff != 0;
  }

  FixedWords& operator+=(const FixedWords& b) { return *this = *this + b; }
  FixedWords& operator&=(const FixedWords& b) { return *this = *this & b; }
};

// All ones in the low `width` bytes of a Word (a built-in unsigned integer
// or a FixedWords): the values of numbers of that width, as a mask.
template <class Word>
Word width_mask(std::int32_t width) {
  if constexpr (std::is_class_v<Word>) {
    return Word::low_bytes_mask(static_cast<std::size_t>(width));
  } else {
    // A built-in word of one or two limbs.
    Word mask = num_word_mask(width);
    if constexpr (sizeof(Word) > 8) mask |= Word{num_word_mask(width - 8)} << 64;
    return mask;
  }
}
