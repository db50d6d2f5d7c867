// Word-level kernels behind the fixed-width number routines.
//
// A limb is a 64-bit unsigned word; a limb array holds an unsigned integer
// least significant limb first. Every routine takes explicit sizes, writes
// only the limbs it names and allocates nothing. Sizes may be zero unless a
// routine says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace limb {

using limb_t = std::uint64_t;
using dlimb_t = unsigned __int128;
constexpr int kBits = 64;

// Limbs needed for `width` bytes.
inline std::size_t limbs_for(std::int64_t width) {
  return static_cast<std::size_t>((width + 7) / 8);
}

// Copies `width` bytes into n = limbs_for(width) limbs; the bytes beyond
// `width` in the top limb become zero.
void load(limb_t* dst, const std::uint8_t* src, std::int64_t width);
// Writes the low `width` bytes of the limb array (which has limbs_for(width)
// limbs) to `dst`.
void store(std::uint8_t* dst, const limb_t* src, std::int64_t width);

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
// r -= a * b over n limbs; returns the limb borrowed out of r[n-1].
limb_t submul_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b);

// r[0..an+bn) = a[0..an) * b[0..bn). r must not overlap a or b; an, bn >= 1.
// Schoolbook, Karatsuba or number-theoretic transforms by size; allocates
// its scratch in one block, released before it returns.
void mul(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn);
// r[0..n) = (a * b) mod B^n, where a has an <= n limbs and b has bn <= n
// limbs. r must not overlap a or b. Allocates like mul.
void mullo(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
           std::size_t n);

// The same, with scratch from the caller: `work` needs mul_work_size(an, bn)
// or mullo_work_size(an, bn, n) limbs (zero for small operands, so `work`
// may then be null) and its contents are left undefined. These allocate
// nothing. The sizes are about 6 (an + bn) limbs for Karatsuba sizes and
// 3 to 5 times the product length for transform sizes.
std::size_t mul_work_size(std::size_t an, std::size_t bn);
void mul(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn, limb_t* work);
std::size_t mullo_work_size(std::size_t an, std::size_t bn, std::size_t n);
void mullo(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
           std::size_t n, limb_t* work);

// Reciprocal of a normalised divisor d (top bit set): floor((B^2 - 1) / d) - B.
constexpr limb_t reciprocal(limb_t d) {
  const dlimb_t num = (static_cast<dlimb_t>(~d) << 64) | ~limb_t{0};
  return static_cast<limb_t>(num / d);
}
// Divides the two-limb value (u1, u0), u1 < d, by the normalised d with its
// reciprocal v; returns the quotient and stores the remainder in *r.
inline limb_t div_2by1(limb_t u1, limb_t u0, limb_t d, limb_t v, limb_t* r) {
  dlimb_t q = static_cast<dlimb_t>(v) * u1 + ((static_cast<dlimb_t>(u1) << 64) | u0);
  limb_t q1 = static_cast<limb_t>(q >> 64) + 1;
  limb_t q0 = static_cast<limb_t>(q);
  limb_t rr = u0 - q1 * d;
  if (rr > q0) {
    --q1;
    rr += d;
  }
  if (rr >= d) {
    ++q1;
    rr -= d;
  }
  *r = rr;
  return q1;
}

// q[0..n) = a / d, returns a mod d. q may alias a. d != 0.
limb_t divrem_1(limb_t* q, const limb_t* a, std::size_t n, limb_t d);

// Schoolbook long division, in place, of np[0..nn) by dp[0..dn), dn >= 2, dp normalised,
// v = reciprocal(dp[dn-1]). Writes nn-dn quotient limbs to qp and leaves the
// remainder in np[0..dn); returns the quotient's top limb (0 or 1), which
// is 1 when the dividend's top dn limbs were not below the divisor.
limb_t sb_div_qr(limb_t* qp, limb_t* np, std::size_t nn, const limb_t* dp, std::size_t dn,
                 limb_t v);

// Shifts the dividend a[0..an) and the divisor b[0..bn) (b[bn-1] != 0) left
// until the divisor's top bit is set: un gets an + 1 limbs, vn gets bn.
// Returns the shift.
int normalize(limb_t* un, limb_t* vn, const limb_t* a, std::size_t an, const limb_t* b,
              std::size_t bn);
// r[0..bn) = the remainder left in un[0..bn] by a division of normalised
// operands, shifted back by s.
void unnormalize_remainder(limb_t* r, const limb_t* un, std::size_t bn, int s);

// Long division: q[0..an-bn+1) = a / b, r[0..bn) = a mod b, for an >= bn >= 2
// and b[bn-1] != 0. `work` needs an + 1 + bn limbs. q and r must not
// overlap a, b or each other.
void divrem(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
            limb_t* work);
constexpr std::size_t divrem_work_size(std::size_t an, std::size_t bn) { return an + 1 + bn; }

}  // namespace limb
