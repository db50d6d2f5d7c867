#include "number/limbs.h"

#include <algorithm>
#include <cstring>

#include "number/carry_chain.h"
#include "number/mul_adx.h"
#include "number/mul_internal.h"

namespace limb {

void load(limb_t* dst, const std::uint8_t* src, std::int64_t width) {
  std::size_t n = limbs_for(width);
  dst[n - 1] = 0;  // the bytes past `width` in the top limb
  std::memcpy(dst, src, static_cast<std::size_t>(width));
}

void store(std::uint8_t* dst, const limb_t* src, std::int64_t width) {
  std::memcpy(dst, src, static_cast<std::size_t>(width));
}

std::size_t significant_bytes(const std::uint8_t* src, std::size_t width) {
  std::size_t w = width;
  while (w >= 8) {
    std::uint64_t x;
    std::memcpy(&x, src + w - 8, 8);
    if (x != 0) return w - static_cast<std::size_t>(__builtin_clzll(x)) / 8;
    w -= 8;
  }
  while (w > 0 && src[w - 1] == 0) --w;
  return w;
}

void load_low(limb_t* dst, std::size_t k, const std::uint8_t* src, std::size_t width) {
  if (k == 0) return;
  const std::size_t bytes = std::min(8 * k, width);
  zero(dst + bytes / 8, k - bytes / 8);  // and the partial top limb
  std::memcpy(dst, src, bytes);
}

void store_low(std::uint8_t* dst, std::size_t width, const limb_t* src, std::size_t k) {
  const std::size_t bytes = std::min(8 * k, width);
  std::memcpy(dst, src, bytes);
  if (bytes < width) std::memset(dst + bytes, 0, width - bytes);
}

void zero(limb_t* r, std::size_t n) {
  if (n) std::memset(r, 0, n * sizeof(limb_t));
}

void copy(limb_t* r, const limb_t* a, std::size_t n) {
  if (n && r != a) std::memmove(r, a, n * sizeof(limb_t));
}

int cmp(const limb_t* a, const limb_t* b, std::size_t n) {
  while (n-- > 0) {
    if (a[n] != b[n]) return a[n] < b[n] ? -1 : 1;
  }
  return 0;
}

limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, limb_t carry) {
  return chain::add_words(r, a, b, n, static_cast<unsigned char>(carry));
}

limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, limb_t borrow) {
  return chain::sub_words(r, a, b, n, static_cast<unsigned char>(borrow));
}

limb_t add_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  for (std::size_t i = 0; i < n; ++i) {
    limb_t s = a[i] + b;
    b = s < b;
    r[i] = s;
  }
  return b;
}

limb_t sub_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  for (std::size_t i = 0; i < n; ++i) {
    limb_t x = a[i];
    r[i] = x - b;
    b = x < b;
  }
  return b;
}

namespace detail {

limb_t submul_1_portable(limb_t* r, const limb_t* a, std::size_t n, limb_t b, limb_t borrow) {
  for (std::size_t i = 0; i < n; ++i) {
    dlimb_t p = static_cast<dlimb_t>(a[i]) * b + borrow;
    limb_t lo = static_cast<limb_t>(p);
    borrow = static_cast<limb_t>(p >> 64);
    limb_t x = r[i];
    r[i] = x - lo;
    borrow += x < lo;
  }
  return borrow;
}

}  // namespace detail

limb_t submul_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
#ifdef FWCALC_HAVE_ADX_ROWS
  // The schoolbook divisions' inner loop: the n % 4 lowest limbs in C, the
  // rest by the two-chain kernel.
  if (n >= 4 && detail::adx_available()) {
    const std::size_t k = n % 4;
    const limb_t borrow = detail::submul_1_portable(r, a, k, b, 0);
    return detail::submul_1_adx_blocks(r + k, a + k, n - k, b, borrow);
  }
#endif
  return detail::submul_1_portable(r, a, n, b, 0);
}

limb_t divrem_1(limb_t* q, const limb_t* a, std::size_t n, limb_t d) {
  if (n == 0) return 0;
  int s = __builtin_clzll(d);
  limb_t dn = d << s;
  limb_t v = reciprocal(dn);
  limb_t r;
  if (s == 0) {
    r = 0;
    for (std::size_t i = n; i-- > 0;) q[i] = div_2by1(r, a[i], dn, v, &r);
    return r;
  }
  // Divide (a << s) by (d << s): same quotient, remainder shifted by s.
  r = a[n - 1] >> (64 - s);
  for (std::size_t i = n; i-- > 0;) {
    limb_t u = a[i] << s;
    if (i > 0) u |= a[i - 1] >> (64 - s);
    q[i] = div_2by1(r, u, dn, v, &r);
  }
  return r >> s;
}

limb_t sb_div_qr(limb_t* qp, limb_t* np, std::size_t nn, const limb_t* dp, std::size_t dn,
                 limb_t v) {
  limb_t* top = np + nn - dn;
  limb_t qh = cmp(top, dp, dn) >= 0;
  if (qh) sub_n(top, top, dp, dn);
  const limb_t d1 = dp[dn - 1];
  const limb_t d0 = dp[dn - 2];
  for (std::size_t j = nn - dn; j-- > 0;) {
    limb_t u2 = np[j + dn], u1 = np[j + dn - 1], u0 = np[j + dn - 2];
    limb_t qhat;
    dlimb_t rhat;
    if (u2 >= d1) {  // only u2 == d1 is possible; the estimate saturates
      qhat = ~limb_t{0};
      rhat = static_cast<dlimb_t>(u1) + d1;
    } else {
      limb_t rr;
      qhat = div_2by1(u2, u1, d1, v, &rr);
      rhat = rr;
    }
    while ((rhat >> 64) == 0 && static_cast<dlimb_t>(qhat) * d0 > ((rhat << 64) | u0)) {
      --qhat;
      rhat += d1;
    }
    limb_t borrow = submul_1(np + j, dp, dn, qhat);
    limb_t t = np[j + dn];
    np[j + dn] = t - borrow;
    if (t < borrow) {  // qhat was one too large
      --qhat;
      np[j + dn] += add_n(np + j, np + j, dp, dn);
    }
    qp[j] = qhat;
  }
  return qh;
}

int normalize(limb_t* un, limb_t* vn, const limb_t* a, std::size_t an, const limb_t* b,
              std::size_t bn) {
  int s = __builtin_clzll(b[bn - 1]);
  if (s == 0) {
    copy(vn, b, bn);
    copy(un, a, an);
    un[an] = 0;
  } else {
    for (std::size_t i = bn - 1; i > 0; --i) vn[i] = (b[i] << s) | (b[i - 1] >> (64 - s));
    vn[0] = b[0] << s;
    un[an] = a[an - 1] >> (64 - s);
    for (std::size_t i = an - 1; i > 0; --i) un[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
    un[0] = a[0] << s;
  }
  return s;
}

void unnormalize_remainder(limb_t* r, const limb_t* un, std::size_t bn, int s) {
  if (s == 0) {
    copy(r, un, bn);
  } else {
    for (std::size_t i = 0; i + 1 < bn; ++i) r[i] = (un[i] >> s) | (un[i + 1] << (64 - s));
    r[bn - 1] = (un[bn - 1] >> s) | (un[bn] << (64 - s));
  }
}

void divrem(limb_t* q, limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
            limb_t* work) {
  limb_t* un = work;           // an + 1 limbs: the dividend, normalised
  limb_t* vn = work + an + 1;  // bn limbs: the divisor, normalised
  const int s = normalize(un, vn, a, an, b, bn);
  // The top limb un[an] is below the normalised divisor's, so the quotient
  // has an - bn + 1 limbs and no top limb beyond them.
  sb_div_qr(q, un, an + 1, vn, bn, reciprocal(vn[bn - 1]));
  unnormalize_remainder(r, un, bn, s);
}

}  // namespace limb
