// Schoolbook division of limb arrays: by one limb, by two limbs (one 3/2
// step per quotient limb), and long division by any longer divisor, which
// costs (quotient limbs) x (divisor limbs) and so serves short divisors and
// short quotients. The divisions by larger blocks (div_dc.h, div_newton.h)
// fall back on sb_div_qr for their small pieces.
#pragma once

#include <cstddef>

#include "number/limbs.h"
#include "number/scratch.h"

namespace limb {

// q[0..n) = a / d, returns a mod d. q may alias a. d != 0.
limb_t divrem_1(limb_t* q, const limb_t* a, std::size_t n, limb_t d);

// q[0..an-1) = a / b and r[0..2) = a mod b for a two-limb b, b[1] != 0,
// an >= 2. q and r must not overlap a or b.
void div_qr_2(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b);

// r -= a * b over n limbs; returns the limb borrowed out of r[n-1]: the
// inner loop of long division.
limb_t submul_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b);
namespace detail {
// submul_1 in portable C, with a borrow in: what it uses when the processor
// lacks the instructions of mul_adx.h.
limb_t submul_1_portable(limb_t* r, const limb_t* a, std::size_t n, limb_t b, limb_t borrow);
}  // namespace detail

// Long division, in place, of np[0..nn) by dp[0..dn), dn >= 2, dp
// normalised (top bit set), v = reciprocal(dp[dn-1]). Writes nn-dn quotient
// limbs to qp and leaves the remainder in np[0..dn); returns the quotient's
// top limb (0 or 1), which is 1 when the dividend's top dn limbs were not
// below the divisor.
limb_t sb_div_qr(limb_t* qp, limb_t* np, std::size_t nn, const limb_t* dp, std::size_t dn,
                 limb_t v);

// The normalising shift that the long divisions need: the divisor
// b[0..bn) (b[bn-1] != 0) into vn[0..bn) and the dividend a[0..an) into
// un[0..an], one limb longer, both shifted left until vn's top bit is set.
// Returns the shift.
int normalize(limb_t* un, limb_t* vn, const limb_t* a, std::size_t an, const limb_t* b,
              std::size_t bn);
// r[0..bn) = the remainder left in un[0..bn] by a division of normalised
// operands, shifted back by s.
inline void unnormalize_remainder(limb_t* r, const limb_t* un, std::size_t bn, int s) {
  shift_right_from(r, un, bn, s);
}

// Long division: q[0..an-bn+1) = a / b, r[0..bn) = a mod b, for an >= bn >= 2
// and b[bn-1] != 0. `work` needs divrem_work_size(an, bn) limbs. q and r
// must not overlap a, b or each other.
void divrem(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
            Scratch work);
constexpr std::size_t divrem_work_size(std::size_t an, std::size_t bn) { return an + 1 + bn; }

}  // namespace limb
