// The part of GMP's interface that the unit tests call, on top of the plain
// big integer in naive_bignum.h, so that the same test sources build where
// GMP is missing: the Windows build puts windows/gmp/gmp.h, which includes
// this, first on the tests' include path. Each function keeps GMP's meaning
// for the arguments the tests pass and aborts on anything else, and a call
// that is not here does not compile, so a test that starts using more of GMP
// fails loudly instead of being checked against a guess. Tests only.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "naive_bignum.h"

struct naive_mpz {
  naive::Int value;
};
using mpz_t = naive_mpz[1];
using mpz_ptr = naive_mpz*;
using mpz_srcptr = const naive_mpz*;
using mp_bitcnt_t = unsigned long;
using mp_limb_t = std::uint64_t;  // as in GMP for x86-64 Windows
using mp_size_t = long long;

inline void mpz_init(mpz_ptr x) { x->value = naive::Int{}; }
inline void mpz_clear(mpz_ptr) {}

inline void mpz_set(mpz_ptr r, mpz_srcptr a) { r->value = a->value; }
inline void mpz_set_ui(mpz_ptr r, unsigned long v) {
  const std::uint64_t v64 = v;
  r->value = naive::from_bytes(reinterpret_cast<const std::uint8_t*>(&v64), sizeof v64);
}
inline int mpz_set_str(mpz_ptr r, const char* s, int base) {
  if (base != 10) std::abort();
  return naive::from_decimal(s, r->value) ? 0 : -1;
}

// Words of `size` bytes, least significant word first (order -1), each in
// little-endian byte order (endian -1, or 0: the machine's), no nails.
inline void check_word_layout(int order, int endian, std::size_t nails) {
  if (order != -1 || (endian != -1 && endian != 0) || nails != 0) std::abort();
}
inline void mpz_import(mpz_ptr r, std::size_t count, int order, std::size_t size, int endian,
                       std::size_t nails, const void* data) {
  check_word_layout(order, endian, nails);
  r->value = naive::from_bytes(static_cast<const std::uint8_t*>(data), count * size);
}
// Writes the fewest words that hold |a| (none for zero) and stores their number.
inline void* mpz_export(void* out, std::size_t* count, int order, std::size_t size, int endian,
                        std::size_t nails, mpz_srcptr a) {
  check_word_layout(order, endian, nails);
  if (out == nullptr || size == 0) std::abort();
  std::vector<std::uint8_t> bytes = naive::mag_bytes(a->value);
  const std::size_t words = (bytes.size() + size - 1) / size;
  bytes.resize(words * size, 0);
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  if (count) *count = words;
  return out;
}

inline void mpz_add(mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
  r->value = naive::add(a->value, b->value);
}
inline void mpz_add_ui(mpz_ptr r, mpz_srcptr a, unsigned long b) {
  naive_mpz t;
  mpz_set_ui(&t, b);
  mpz_add(r, a, &t);
}
inline void mpz_sub(mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
  r->value = naive::sub(a->value, b->value);
}
inline void mpz_sub_ui(mpz_ptr r, mpz_srcptr a, unsigned long b) {
  naive_mpz t;
  mpz_set_ui(&t, b);
  mpz_sub(r, a, &t);
}
inline void mpz_mul(mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
  r->value = naive::mul(a->value, b->value);
}
inline void mpz_mul_ui(mpz_ptr r, mpz_srcptr a, unsigned long b) {
  naive_mpz t;
  mpz_set_ui(&t, b);
  mpz_mul(r, a, &t);
}
inline void mpz_ui_pow_ui(mpz_ptr r, unsigned long base, unsigned long exp) {
  naive_mpz b, p;
  mpz_set_ui(&b, base);
  mpz_set_ui(&p, 1);
  for (unsigned long bit = ~(~0ul >> 1); bit; bit >>= 1) {  // left to right
    mpz_mul(&p, &p, &p);
    if (exp & bit) mpz_mul(&p, &p, &b);
  }
  mpz_set(r, &p);
}
inline void mpz_neg(mpz_ptr r, mpz_srcptr a) { r->value = naive::neg(a->value); }
inline void mpz_abs(mpz_ptr r, mpz_srcptr a) { r->value = naive::make(a->value.mag, false); }
inline void mpz_mul_2exp(mpz_ptr r, mpz_srcptr a, mp_bitcnt_t bits) {
  r->value = naive::shl(a->value, bits);
}

// Floor division; the tests divide non-negative numbers only.
inline void mpz_fdiv_qr(mpz_ptr q, mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
  if (naive::sign(b->value) == 0) std::abort();
  naive::Int qv, rv;
  naive::divmod(a->value, b->value, qv, rv);
  q->value = qv;
  r->value = rv;
}
// Truncating and floor division agree on non-negative numbers.
inline void mpz_tdiv_qr(mpz_ptr q, mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
  mpz_fdiv_qr(q, r, a, b);
}
inline void mpz_fdiv_q(mpz_ptr q, mpz_srcptr a, mpz_srcptr b) {
  naive_mpz r;
  mpz_fdiv_qr(q, &r, a, b);
}
inline void mpz_fdiv_r(mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
  naive_mpz q;
  mpz_fdiv_qr(&q, r, a, b);
}
inline void mpz_fdiv_r_2exp(mpz_ptr r, mpz_srcptr a, mp_bitcnt_t bits) {
  r->value = naive::mod_pow2(a->value, bits);
}

inline int mpz_sgn(mpz_srcptr a) { return naive::sign(a->value); }
inline int mpz_cmp(mpz_srcptr a, mpz_srcptr b) {
  return naive::sign(naive::sub(a->value, b->value));
}

// Bases 2 and 10. Zero has size 1; GMP may give one more than the exact
// count in base 10, this gives the exact count.
inline std::size_t mpz_sizeinbase(mpz_srcptr a, int base) {
  if (base == 10) {
    std::string s = naive::to_decimal(a->value);
    return s.size() - (s[0] == '-');
  }
  if (base != 2) std::abort();
  std::uint64_t bits = naive::bit_length(a->value);
  return static_cast<std::size_t>(bits ? bits : 1);
}

// Base 10 only. With out == nullptr the string is allocated; release it with
// the free function from mp_get_memory_functions.
inline char* mpz_get_str(char* out, int base, mpz_srcptr a) {
  if (base != 10) std::abort();
  std::string s = naive::to_decimal(a->value);
  if (out == nullptr) out = static_cast<char*>(std::malloc(s.size() + 1));
  if (out == nullptr) std::abort();
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

inline void naive_mpz_free(void* p, std::size_t) { std::free(p); }
inline void mp_get_memory_functions(void* (**alloc)(std::size_t),
                                    void* (**realloc)(void*, std::size_t, std::size_t),
                                    void (**free)(void*, std::size_t)) {
  if (alloc) *alloc = nullptr;
  if (realloc) *realloc = nullptr;
  if (free) *free = naive_mpz_free;
}

// Limb-level products, the operands' limbs least significant first:
// {rp, an + bn} = {ap, an} * {bp, bn}, with an >= bn >= 1.
inline void mpn_mul(mp_limb_t* rp, const mp_limb_t* ap, mp_size_t an, const mp_limb_t* bp,
                    mp_size_t bn) {
  if (an < bn || bn < 1) std::abort();
  const std::size_t na = static_cast<std::size_t>(an), nb = static_cast<std::size_t>(bn);
  naive::Int a = naive::from_bytes(reinterpret_cast<const std::uint8_t*>(ap), 8 * na);
  naive::Int b = naive::from_bytes(reinterpret_cast<const std::uint8_t*>(bp), 8 * nb);
  std::vector<std::uint8_t> p = naive::mag_bytes(naive::mul(a, b));
  p.resize(8 * (na + nb), 0);
  std::memcpy(rp, p.data(), p.size());
}
inline void mpn_sqr(mp_limb_t* rp, const mp_limb_t* ap, mp_size_t n) { mpn_mul(rp, ap, n, ap, n); }
