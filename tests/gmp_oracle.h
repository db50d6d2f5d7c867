// GMP as an independent oracle for the number routines (tests only).
#pragma once

#include <gmp.h>

#include <string>

#include "operands.h"

class Z {
 public:
  Z() { mpz_init(v); }
  explicit Z(const Bytes& b) {
    mpz_init(v);
    mpz_import(v, b.size(), -1, 1, 0, 0, b.data());
  }
  ~Z() { mpz_clear(v); }
  Z(const Z&) = delete;
  Z& operator=(const Z&) = delete;

  // The value modulo 256^width as `width` bytes.
  Bytes bytes(std::size_t width) const {
    Z m;
    mpz_fdiv_r_2exp(m.v, v, 8 * width);
    Bytes out(width, 0);
    size_t count = 0;
    mpz_export(out.data(), &count, -1, 1, 0, 0, m.v);
    return out;
  }
  std::string str() const {
    char* s = mpz_get_str(nullptr, 10, v);
    std::string r(s);
    void (*freefunc)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(s, r.size() + 1);
    return r;
  }

  mpz_t v;
};
