// A deliberately plain signed big integer: the number routines' oracle where
// GMP is not available (the Windows build, whose tests run under Wine).
//
// Base 2^32 digits, schoolbook multiplication, schoolbook long division that
// corrects its quotient estimate by comparing whole products, decimal
// conversion nine digits at a time. It shares no code or algorithm with the
// product's 64-bit routines, and oracle_test.cpp checks it against GMP on
// Linux, so a disagreement under Wine points at the product. Tests only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace naive {

using Digits = std::vector<std::uint32_t>;  // least significant first, no high zeros

struct Int {
  Digits mag;
  bool negative = false;  // never set for zero
};

inline void trim(Digits& d) {
  while (!d.empty() && d.back() == 0) d.pop_back();
}

inline int cmp_mag(const Digits& a, const Digits& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

inline Digits add_mag(const Digits& a, const Digits& b) {
  const Digits& lo = a.size() < b.size() ? a : b;
  const Digits& hi = a.size() < b.size() ? b : a;
  Digits r(hi.size() + 1);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < hi.size(); ++i) {
    carry += std::uint64_t{hi[i]} + (i < lo.size() ? lo[i] : 0);
    r[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  r[hi.size()] = static_cast<std::uint32_t>(carry);
  trim(r);
  return r;
}

// a - b for |a| >= |b|.
inline Digits sub_mag(const Digits& a, const Digits& b) {
  Digits r(a.size());
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int64_t d = std::int64_t{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
    borrow = d < 0;
    r[i] = static_cast<std::uint32_t>(d + (borrow << 32));
  }
  if (borrow) std::abort();
  trim(r);
  return r;
}

inline Digits mul_mag(const Digits& a, const Digits& b) {
  if (a.empty() || b.empty()) return {};
  Digits r(a.size() + b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      carry += std::uint64_t{a[i]} * b[j] + r[i + j];
      r[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    r[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  trim(r);
  return r;
}

inline Digits shl_mag(const Digits& a, std::uint64_t bits) {
  if (a.empty()) return {};
  const std::size_t words = static_cast<std::size_t>(bits / 32);
  const unsigned s = static_cast<unsigned>(bits % 32);
  Digits r(a.size() + words + 1);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t v = std::uint64_t{a[i]} << s;
    r[i + words] |= static_cast<std::uint32_t>(v);
    r[i + words + 1] |= static_cast<std::uint32_t>(v >> 32);
  }
  trim(r);
  return r;
}

inline Digits shr_mag(const Digits& a, unsigned s) {  // s < 32
  Digits r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t v = a[i] | (i + 1 < a.size() ? std::uint64_t{a[i + 1]} << 32 : 0);
    r[i] = static_cast<std::uint32_t>(v >> s);
  }
  trim(r);
  return r;
}

// The low `bits` bits of a.
inline Digits low_bits(const Digits& a, std::uint64_t bits) {
  const std::size_t words = static_cast<std::size_t>(bits / 32);
  const unsigned s = static_cast<unsigned>(bits % 32);
  Digits r(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), words + 1)));
  if (r.size() == words + 1) r[words] &= s ? (std::uint32_t{1} << s) - 1 : 0;
  trim(r);
  return r;
}

// q = a / b, r = a mod b; b not empty. The quotient digit estimate from the
// leading digits is never too small; it is lowered while the whole product
// exceeds the partial remainder, so each digit is exact by construction.
inline void divmod_mag(const Digits& a, const Digits& b, Digits& q, Digits& r) {
  if (b.empty()) std::abort();
  if (cmp_mag(a, b) < 0) {
    q.clear();
    r = a;
    return;
  }
  unsigned s = 0;  // normalise so the divisor's top digit has its top bit set
  while ((b.back() << s & 0x80000000u) == 0) ++s;
  const Digits v = shl_mag(b, s);
  Digits u = shl_mag(a, s);
  u.push_back(0);
  const std::size_t n = v.size();
  q.assign(u.size() - n, 0);
  Digits t(n + 1);  // qhat * v
  for (std::size_t j = u.size() - n; j-- > 0;) {
    // The partial remainder is u[j .. j+n], n + 1 digits.
    std::uint64_t top = (std::uint64_t{u[j + n]} << 32) | u[j + n - 1];
    std::uint64_t qhat = std::min<std::uint64_t>(top / v.back(), 0xFFFFFFFFu);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
      carry += qhat * v[i];
      t[i] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    t[n] = static_cast<std::uint32_t>(carry);
    auto too_big = [&] {
      for (std::size_t i = n + 1; i-- > 0;)
        if (t[i] != u[j + i]) return t[i] > u[j + i];
      return false;
    };
    while (too_big()) {
      --qhat;
      std::int64_t borrow = 0;
      for (std::size_t i = 0; i <= n; ++i) {
        std::int64_t d = std::int64_t{t[i]} - (i < n ? v[i] : 0) - borrow;
        borrow = d < 0;
        t[i] = static_cast<std::uint32_t>(d + (borrow << 32));
      }
    }
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i <= n; ++i) {
      std::int64_t d = std::int64_t{u[j + i]} - t[i] - borrow;
      borrow = d < 0;
      u[j + i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    q[j] = static_cast<std::uint32_t>(qhat);
  }
  trim(q);
  trim(u);
  r = shr_mag(u, s);
}

inline Int make(Digits mag, bool negative) {
  trim(mag);
  return Int{mag, negative && !mag.empty()};
}

inline Int add(const Int& a, const Int& b) {
  if (a.negative == b.negative) return make(add_mag(a.mag, b.mag), a.negative);
  if (cmp_mag(a.mag, b.mag) >= 0) return make(sub_mag(a.mag, b.mag), a.negative);
  return make(sub_mag(b.mag, a.mag), b.negative);
}

inline Int neg(const Int& a) { return make(a.mag, !a.negative); }
inline Int sub(const Int& a, const Int& b) { return add(a, neg(b)); }
inline Int mul(const Int& a, const Int& b) {
  return make(mul_mag(a.mag, b.mag), a.negative != b.negative);
}
inline Int shl(const Int& a, std::uint64_t bits) { return make(shl_mag(a.mag, bits), a.negative); }

inline int sign(const Int& a) { return a.mag.empty() ? 0 : a.negative ? -1 : 1; }

// Floor division of non-negative numbers (all the tests need); b != 0.
inline void divmod(const Int& a, const Int& b, Int& q, Int& r) {
  if (a.negative || b.negative) std::abort();
  Digits qd, rd;
  divmod_mag(a.mag, b.mag, qd, rd);
  q = make(qd, false);
  r = make(rd, false);
}

// a mod 2^bits, in 0 .. 2^bits - 1 also for negative a.
inline Int mod_pow2(const Int& a, std::uint64_t bits) {
  Digits low = low_bits(a.mag, bits);
  if (!a.negative || low.empty()) return make(low, false);
  return make(sub_mag(shl_mag({1}, bits), low), false);
}

inline std::uint64_t bit_length(const Int& a) {
  if (a.mag.empty()) return 0;
  std::uint64_t bits = 32 * (a.mag.size() - 1);
  for (std::uint32_t top = a.mag.back(); top; top >>= 1) ++bits;
  return bits;
}

// Little-endian bytes, as many as `count`.
inline Int from_bytes(const std::uint8_t* p, std::size_t count) {
  Digits d((count + 3) / 4);
  for (std::size_t i = 0; i < count; ++i) d[i / 4] |= std::uint32_t{p[i]} << (8 * (i % 4));
  return make(d, false);
}

// The magnitude's bytes, little-endian, with no high zero bytes.
inline std::vector<std::uint8_t> mag_bytes(const Int& a) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t d : a.mag)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(d >> (8 * k)));
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

// Optional '-', then one or more decimal digits; false on anything else.
inline bool from_decimal(const std::string& s, Int& out) {
  std::size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  Digits d;
  while (i < s.size()) {
    std::uint32_t chunk = 0, scale = 1;
    for (int k = 0; k < 9 && i < s.size(); ++k, ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      chunk = chunk * 10 + static_cast<std::uint32_t>(s[i] - '0');
      scale *= 10;
    }
    std::uint64_t carry = chunk;  // d = d * scale + chunk, in place
    for (std::uint32_t& digit : d) {
      carry += std::uint64_t{digit} * scale;
      digit = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry) d.push_back(static_cast<std::uint32_t>(carry));
  }
  out = make(d, s[0] == '-');
  return true;
}

// x = x / d in place; returns the remainder. d != 0.
inline std::uint32_t div_small(Digits& x, std::uint32_t d) {
  std::uint64_t r = 0;
  for (std::size_t i = x.size(); i-- > 0;) {
    std::uint64_t cur = (r << 32) | x[i];
    x[i] = static_cast<std::uint32_t>(cur / d);
    r = cur % d;
  }
  trim(x);
  return static_cast<std::uint32_t>(r);
}

inline std::string to_decimal(const Int& a) {
  if (a.mag.empty()) return "0";
  std::string rev;
  Digits x = a.mag;
  while (!x.empty()) {
    std::uint32_t chunk = div_small(x, 1000000000u);
    for (int k = 0; k < 9; ++k, chunk /= 10) rev += static_cast<char>('0' + chunk % 10);
  }
  while (rev.size() > 1 && rev.back() == '0') rev.pop_back();
  if (a.negative) rev += '-';
  return std::string(rev.rbegin(), rev.rend());
}

}  // namespace naive
