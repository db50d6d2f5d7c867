// Word-level kernels behind the fixed-width number routines: moves,
// comparison, carry chains, single-limb products, and the one-limb
// division step that the divisions and the decimal writer build on.
//
// A limb is a 64-bit unsigned word; a limb array holds an unsigned integer
// least significant limb first. Every routine takes explicit sizes, writes
// only the limbs it names and allocates nothing. Sizes may be zero unless a
// routine says otherwise. The products are in mul.h, the divisions in
// divide.h; routines that need scratch take it from the caller
// (scratch.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace limb {

using limb_t = std::uint64_t;
using dlimb_t = unsigned __int128;

// Numbers of up to this many limbs are worked on in arrays on the stack by
// the num_* entry points; longer ones in one block from the heap.
constexpr std::size_t kInlineLimbs = 32;

// Limbs needed for `width` bytes.
inline std::size_t limbs_for(std::int64_t width) {
  return static_cast<std::size_t>((width + 7) / 8);
}

// For wide numbers with small values, which should cost by their size and
// not by the width:
// The number of bytes of src[0..width) up to and including the highest
// non-zero one (0 for zero); scans a word at a time.
std::size_t significant_bytes(const std::uint8_t* src, std::size_t width);
// Loads the low min(8k, width) bytes of src into k limbs, zero-extended.
void load_low(limb_t* dst, std::size_t k, const std::uint8_t* src, std::size_t width);
// Writes the k limbs of src as the low bytes of dst[0..width) (as many as
// fit) and zeros the bytes above them.
void store_low(std::uint8_t* dst, std::size_t width, const limb_t* src, std::size_t k);

// Size of `a` with its high zero limbs dropped (0 for zero).
inline std::size_t normalized(const limb_t* a, std::size_t n) {
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}

void zero(limb_t* r, std::size_t n);
void copy(limb_t* r, const limb_t* a, std::size_t n);
// -1, 0, 1 as a <, ==, > b; both n limbs.
int cmp(const limb_t* a, const limb_t* b, std::size_t n);

// r = a + b + carry over n limbs; returns the carry out. r may alias a or b.
limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, limb_t carry = 0);
// r = a - b - borrow over n limbs; returns the borrow out. r may alias a or b.
limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, limb_t borrow = 0);
// r = a + b where a has n limbs and b is one limb; returns the carry out.
limb_t add_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b);
limb_t sub_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b);

// r = a * b + carry over n limbs; returns the high limb. r may alias a.
// Inline, like addmul_1: the schoolbook products run one per row.
inline limb_t mul_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b, limb_t carry = 0) {
  for (std::size_t i = 0; i < n; ++i) {
    dlimb_t p = static_cast<dlimb_t>(a[i]) * b + carry;
    r[i] = static_cast<limb_t>(p);
    carry = static_cast<limb_t>(p >> 64);
  }
  return carry;
}
// r += a * b over n limbs; returns the limb carried out of r[n-1].
inline limb_t addmul_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  limb_t carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    dlimb_t p = static_cast<dlimb_t>(a[i]) * b + carry + r[i];
    r[i] = static_cast<limb_t>(p);
    carry = static_cast<limb_t>(p >> 64);
  }
  return carry;
}

// r[0..n) = the low n limbs of a[0..n) << s, 0 <= s < 64, n >= 1; returns
// the bits shifted out of the top (0 for s = 0). r == a is allowed.
limb_t shift_left(limb_t* r, const limb_t* a, std::size_t n, int s);
// r[0..n) = the low n limbs of a[0..n] >> s, 0 <= s < 64, n >= 1: reads
// n + 1 limbs of a, so the top limb's bits come down into r[n-1].
void shift_right_from(limb_t* r, const limb_t* a, std::size_t n, int s);

// Reciprocal of a normalised divisor d (top bit set): floor((B^2 - 1) / d) - B.
// The high limb of the numerator, ~d, is below d, so the quotient fits a
// limb: on x86-64 one division instruction, where the compiler would call
// its library routine for a 128-bit division.
constexpr limb_t reciprocal(limb_t d) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (!std::is_constant_evaluated()) {
    limb_t q, r;
    asm("divq %[d]" : "=a"(q), "=d"(r) : [d] "r"(d), "a"(~limb_t{0}), "d"(~d) : "cc");
    return q;
  }
#endif
  const dlimb_t num = (static_cast<dlimb_t>(~d) << 64) | ~limb_t{0};
  return static_cast<limb_t>(num / d);
}
// Divides the two-limb value (u1, u0) by any d > u1; returns the quotient
// and stores the remainder in *r. One instruction on x86-64, which for a
// quotient of one or two limbs costs less than making a reciprocal first.
inline limb_t div_2by1_direct(limb_t u1, limb_t u0, limb_t d, limb_t* r) {
#if defined(__x86_64__) && defined(__GNUC__)
  limb_t q;
  asm("divq %[d]" : "=a"(q), "=d"(*r) : [d] "r"(d), "a"(u0), "d"(u1) : "cc");
  return q;
#else
  const dlimb_t u = (static_cast<dlimb_t>(u1) << 64) | u0;
  *r = static_cast<limb_t>(u % d);
  return static_cast<limb_t>(u / d);
#endif
}

// The quotient of the one limb u by the normalised d (its top bit set),
// the remainder stored in *r: u < 2 d, so the quotient is 0 or 1 and a
// comparison finds it, made with a mask as it goes either way on random
// data. The top quotient limb of a division whose dividend the divisor's
// normalisation did not widen.
inline limb_t div_top(limb_t u, limb_t d, limb_t* r) {
  const limb_t mask = limb_t{0} - (u >= d);
  *r = u - (mask & d);
  return mask & 1;
}

// Divides the two-limb value (u1, u0), u1 < d, by the normalised d with its
// reciprocal v; returns the quotient and stores the remainder in *r.
// The first correction goes either way about as often as not, so it is
// made with a mask: as a branch it would be mispredicted half the time,
// at the cost of a dozen divisions' worth of multiplies. The second is
// rare and stays a branch.
inline limb_t div_2by1(limb_t u1, limb_t u0, limb_t d, limb_t v, limb_t* r) {
  const dlimb_t p = static_cast<dlimb_t>(v) * u1;
  const limb_t q0 = static_cast<limb_t>(p) + u0;
  limb_t q1 = static_cast<limb_t>(p >> 64) + u1 + (q0 < u0) + 1;
  limb_t rr = u0 - q1 * d;
  const limb_t mask = limb_t{0} - (rr > q0);
  q1 += mask;
  rr += mask & d;
  if (__builtin_expect(rr >= d, 0)) {
    ++q1;
    rr -= d;
  }
  *r = rr;
  return q1;
}

}  // namespace limb
