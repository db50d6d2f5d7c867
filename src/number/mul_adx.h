// Schoolbook rows with the x86-64 BMI2 and ADX instructions: mulx leaves the
// flags alone, so the carries of the products (adcx, carry flag) and of the
// sums into the result (adox, overflow flag) run as two chains side by
// side. About a third faster than the portable rows, which stay for other
// processors and for machines without these instructions (checked at run
// time by adx_available).
#pragma once

#include <cstddef>

#include "number/limbs.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace limb::detail {

#if defined(__x86_64__) && defined(__GNUC__)
#define FWCALC_HAVE_ADX_ROWS 1

inline bool detect_adx() {
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & (1u << 8)) && (b & (1u << 19));  // BMI2 (mulx) and ADX
}

// Asked once, when the program starts (cpuid is slow); the answer cannot
// change. Set before main, so nothing needs to guard its first use.
inline const bool kAdxAvailable = detect_adx();

inline bool adx_available() { return kAdxAvailable; }

// r[0..n) += a[0..n) * b + carry; returns the limb carried out of r[n-1].
// n % 4 == 0 and n >= 4. Only where adx_available().
inline limb_t addmul_1_adx_blocks(limb_t* r, const limb_t* a, std::size_t n, limb_t b,
                                  limb_t carry) {
  // The loop counts rcx up to zero and ends on jrcxz: inc or dec would
  // clobber the overflow flag that carries one of the chains.
  std::ptrdiff_t count = -static_cast<std::ptrdiff_t>(n / 4);
  limb_t lo0, hi0, lo1, zero;
  asm("xor %k[z], %k[z]\n\t"  // clears both flags
      "1:\n\t"
      "mulx (%[a]), %[lo0], %[hi0]\n\t"
      "adcx %[c], %[lo0]\n\t"
      "adox (%[r]), %[lo0]\n\t"
      "mov %[lo0], (%[r])\n\t"
      "mulx 8(%[a]), %[lo1], %[c]\n\t"
      "adcx %[hi0], %[lo1]\n\t"
      "adox 8(%[r]), %[lo1]\n\t"
      "mov %[lo1], 8(%[r])\n\t"
      "mulx 16(%[a]), %[lo0], %[hi0]\n\t"
      "adcx %[c], %[lo0]\n\t"
      "adox 16(%[r]), %[lo0]\n\t"
      "mov %[lo0], 16(%[r])\n\t"
      "mulx 24(%[a]), %[lo1], %[c]\n\t"
      "adcx %[hi0], %[lo1]\n\t"
      "adox 24(%[r]), %[lo1]\n\t"
      "mov %[lo1], 24(%[r])\n\t"
      "lea 32(%[a]), %[a]\n\t"
      "lea 32(%[r]), %[r]\n\t"
      "lea 1(%[n]), %[n]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "adcx %[z], %[c]\n\t"  // z is still zero; the top limb cannot overflow
      "adox %[z], %[c]"
      : [r] "+r"(r), [a] "+r"(a), [n] "+c"(count), [c] "+r"(carry), [lo0] "=&r"(lo0),
        [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [z] "=&r"(zero)
      : "d"(b)
      : "cc", "memory");
  return carry;
}

// r[0..n) -= a[0..n) * b + borrow; returns the limb borrowed out of
// r[n-1]. n % 4 == 0 and n >= 4. Only where adx_available(). Computed as
// the complement of ~r + a * b + borrow, whose top limb is the borrow, so
// that both chains stay additions (not leaves the flags alone).
inline limb_t submul_1_adx_blocks(limb_t* r, const limb_t* a, std::size_t n, limb_t b,
                                  limb_t borrow) {
  std::ptrdiff_t count = -static_cast<std::ptrdiff_t>(n / 4);
  limb_t lo0, hi0, lo1, t, zero;
  asm("xor %k[z], %k[z]\n\t"
      "1:\n\t"
      "mulx (%[a]), %[lo0], %[hi0]\n\t"
      "mov (%[r]), %[t]\n\t"
      "not %[t]\n\t"
      "adcx %[c], %[lo0]\n\t"
      "adox %[t], %[lo0]\n\t"
      "not %[lo0]\n\t"
      "mov %[lo0], (%[r])\n\t"
      "mulx 8(%[a]), %[lo1], %[c]\n\t"
      "mov 8(%[r]), %[t]\n\t"
      "not %[t]\n\t"
      "adcx %[hi0], %[lo1]\n\t"
      "adox %[t], %[lo1]\n\t"
      "not %[lo1]\n\t"
      "mov %[lo1], 8(%[r])\n\t"
      "mulx 16(%[a]), %[lo0], %[hi0]\n\t"
      "mov 16(%[r]), %[t]\n\t"
      "not %[t]\n\t"
      "adcx %[c], %[lo0]\n\t"
      "adox %[t], %[lo0]\n\t"
      "not %[lo0]\n\t"
      "mov %[lo0], 16(%[r])\n\t"
      "mulx 24(%[a]), %[lo1], %[c]\n\t"
      "mov 24(%[r]), %[t]\n\t"
      "not %[t]\n\t"
      "adcx %[hi0], %[lo1]\n\t"
      "adox %[t], %[lo1]\n\t"
      "not %[lo1]\n\t"
      "mov %[lo1], 24(%[r])\n\t"
      "lea 32(%[a]), %[a]\n\t"
      "lea 32(%[r]), %[r]\n\t"
      "lea 1(%[n]), %[n]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "adcx %[z], %[c]\n\t"
      "adox %[z], %[c]"
      : [r] "+r"(r), [a] "+r"(a), [n] "+c"(count), [c] "+r"(borrow), [lo0] "=&r"(lo0),
        [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [t] "=&r"(t), [z] "=&r"(zero)
      : "d"(b)
      : "cc", "memory");
  return borrow;
}

#else
inline bool adx_available() { return false; }
#endif

}  // namespace limb::detail
